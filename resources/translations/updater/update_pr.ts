<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>A versão %1 de %2 foi lançada!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Deseja baixar a atualização agora?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Deseja baixar a atualização agora? Esta atualização é obrigatória: sair agora fechará o aplicativo.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Não há atualizações disponíveis no momento</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Parabéns! Você está usando a versão mais recente de %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Esta versão não tem nenhuma chave para verificar as atualizações.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>O endereço de atualização não usa HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Não foi possível verificar se há atualizações</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>As informações de atualização são maiores que o permitido.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>O servidor de atualização não respondeu a tempo.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Não foi possível acessar o servidor de atualização.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>As informações de atualização não estão assinadas corretamente.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Não foi possível ler as informações de atualização.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>As informações de atualização não têm datas de emissão e de expiração válidas.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>As informações de atualização expiraram.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>As informações de atualização são mais antigas que as já recebidas.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>As informações de atualização indicam uma versão inválida.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>O endereço da página não é seguro (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Não foi possível iniciar um navegador da web.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Não foi possível abrir a página de atualização.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Atualizador</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Baixando atualizações</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Tempo restante: 0 minutos</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Tempo restante</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>desconhecido</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation>de</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>cerca de %1 horas</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>cerca de uma hora</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutos</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 segundos</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 segundo</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Baixando atualizações</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Tempo restante</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconhecido</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Não é possível executar o pacote baixado!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Não é possível encontrar a atualização baixada!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Download concluído!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>O instalador será aberto separadamente</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Clique em &quot;OK&quot; para começar a instalar a atualização</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Para instalar a atualização, talvez seja necessário sair do aplicativo.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Para instalar a atualização, talvez seja necessário sair do aplicativo. Esta atualização é obrigatória: sair agora fechará o aplicativo</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Clique no botão &quot;Abrir&quot; para aplicar a atualização</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Tem certeza de que deseja cancelar o download?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Tem certeza de que deseja cancelar o download? Esta atualização é obrigatória: sair agora fechará o aplicativo</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>As informações de atualização não indicam um tamanho e uma soma de verificação válidos para este download.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>As informações de atualização não indicam nenhum endereço de transferência.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>O endereço de download não usa HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Não foi possível preparar a pasta de download.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Esta atualização já está sendo baixada em outra janela do programa.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>O servidor enviou mais dados do que o esperado.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>O servidor anunciou um tamanho diferente do esperado.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>O download não terminou a tempo.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>O download falhou.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Não foi possível gravar o download no disco.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>O arquivo baixado não é o que as informações de atualização descrevem.</translation>
    </message>
</context>
</TS>
