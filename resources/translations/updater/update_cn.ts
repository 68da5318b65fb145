<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>%2 的 %1 版本已发布！</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>是否立即下载更新？</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>是否立即下载更新？这是一个强制更新，现在退出将关闭应用程序。</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>暂时没有可用的更新</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>恭喜！您正在使用最新版本的 %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>此版本没有用于验证更新的密钥。</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>更新地址未使用 HTTPS。</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>无法检查更新</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>更新信息超出了允许的大小。</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>更新服务器未及时响应。</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>无法连接到更新服务器。</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>更新信息的签名不正确。</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>无法读取更新信息。</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>更新信息没有有效的发布时间和过期时间。</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>更新信息已过期。</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>更新信息比已收到的信息更旧。</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>更新信息指定的版本无效。</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>该页面的地址不是安全的 (https) 地址。</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>无法启动网页浏览器。</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>无法打开更新页面。</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>更新程序</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>正在下载更新</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>剩余时间：0 分钟</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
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
        <translation>/</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>约 %1 小时</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>约 1 小时</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 分钟</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 秒</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>正在下载更新</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>无法运行下载的安装包！</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>找不到下载的更新！</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>下载完成！</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>安装程序将单独打开</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>点击“确定”开始安装更新</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>安装更新可能需要退出应用程序。</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>安装更新可能需要退出应用程序。这是一个强制更新，现在退出将关闭应用程序</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>点击“打开”按钮以应用更新</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>确定要取消下载吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>确定要取消下载吗？这是一个强制更新，现在退出将关闭应用程序</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>更新信息没有为此下载提供有效的大小和校验和。</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>更新信息未给出下载地址。</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>下载地址未使用 HTTPS。</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>无法准备下载文件夹。</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>程序的另一个窗口已在下载此更新。</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>服务器发送的数据超过了预期大小。</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>服务器通告的大小与预期不符。</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>下载未能及时完成。</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>下载失败。</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>无法将下载内容写入磁盘。</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>下载的文件与更新信息描述的文件不符。</translation>
    </message>
</context>
</TS>
