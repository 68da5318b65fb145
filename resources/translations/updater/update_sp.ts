<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>¡Se ha publicado la versión %1 de %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>¿Desea descargar la actualización ahora?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>¿Desea descargar la actualización ahora? Esta actualización es obligatoria: si sale ahora, la aplicación se cerrará.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>No hay actualizaciones disponibles por el momento</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>¡Enhorabuena! Está usando la versión más reciente de %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Esta versión no tiene ninguna clave para verificar las actualizaciones.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>La dirección de actualización no utiliza HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>No se ha podido comprobar si hay actualizaciones</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>La información de actualización es más grande de lo permitido.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>El servidor de actualizaciones no ha respondido a tiempo.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>No se ha podido conectar con el servidor de actualizaciones.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>La información de actualización no está firmada correctamente.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>No se ha podido leer la información de actualización.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>La información de actualización no tiene fechas de emisión y caducidad válidas.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>La información de actualización ha caducado.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>La información de actualización es más antigua que la ya recibida.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>La información de actualización indica una versión no válida.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>La dirección de la página no es segura (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>No se ha podido iniciar ningún navegador web.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>No se ha podido abrir la página de actualización.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Actualizador</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Descargando actualizaciones</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Tiempo restante: 0 minutos</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Tiempo restante</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>desconocido</translation>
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
        <translation>unas %1 horas</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>una hora aproximadamente</translation>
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
        <translation>Descargando actualizaciones</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Tiempo restante</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>¡No se puede ejecutar el paquete descargado!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>¡No se encuentra la actualización descargada!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>¡Descarga completada!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>El instalador se abrirá por separado</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Haga clic en &quot;Aceptar&quot; para empezar a instalar la actualización</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Para instalar la actualización, es posible que tenga que salir de la aplicación.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Para instalar la actualización, es posible que tenga que salir de la aplicación. Esta actualización es obligatoria: si sale ahora, la aplicación se cerrará</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Haga clic en el botón &quot;Abrir&quot; para aplicar la actualización</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>¿Seguro que desea cancelar la descarga?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>¿Seguro que desea cancelar la descarga? Esta actualización es obligatoria: si sale ahora, la aplicación se cerrará</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>La información de actualización no indica un tamaño y una suma de comprobación válidos para esta descarga.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>La información de actualización no indica ninguna dirección de descarga.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>La dirección de descarga no utiliza HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>No se ha podido preparar la carpeta de descarga.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Esta actualización ya se está descargando en otra ventana del programa.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>El servidor ha enviado más datos de los esperados.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>El servidor ha anunciado un tamaño distinto del esperado.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>La descarga no ha terminado a tiempo.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>La descarga ha fallado.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>No se ha podido escribir la descarga en el disco.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>El archivo descargado no es el que describe la información de actualización.</translation>
    </message>
</context>
</TS>
