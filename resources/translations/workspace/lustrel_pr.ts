<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Ajuste</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Retrato</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Redução de ruído</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Lomo</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>Efeito</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Salvar como...</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Foto 3x4</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>A/D</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Não é possível abrir %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Erro desconhecido</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Não há nenhuma imagem para salvar.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Suas alterações serão perdidas se você não salvá-las.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Não salvar</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>não há memória suficiente</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>o mecanismo informou o erro %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Não foi possível fazer a edição: %1. A foto continua como estava.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>A imagem é grande demais para editar (%1 x %2 pixels).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>O arquivo está vazio.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>O arquivo está danificado e não pode ser aberto.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Não é possível ler o arquivo: a imagem dele está em um formato que o programa não conhece.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>A foto está danificada: parte dela pode estar faltando ou cinza. Ela ainda pode ser editada.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Não foi possível decodificar os dados RAW da câmera: em vez deles, é mostrada a visualização da câmera (%1 x %2).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Não é possível gravar %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>não há memória suficiente</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>um arquivo WebP comporta imagens de no máximo %1 x %1 pixels</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>não foi possível gravar os metadados da foto</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>não foi possível gravar os metadados da foto: %1</translation>
    </message>
</context>
</TS>
