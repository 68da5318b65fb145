<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>IDS_FILE</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>IDS_OPEN</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>IDS_SAVEAS</source>
        <translation>另存为...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>IDS_VIEW</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation>实际大小</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>IDS_MENU_ZOOMIN</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>IDS_MENU_ZOOMOUT</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>前 / 后对比</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation>在线帮助</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation>产品常见问题</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation>联系客服</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>如果不保存，您的更改将会丢失。</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>No web browser could be started to show this page:</source>
        <translation>无法启动网页浏览器来显示此页面：</translation>
    </message>
    <message>
        <source>not a file on this computer</source>
        <translation>不是此计算机上的文件</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) not added:</source>
        <translation>
            <numerusform>%n 个文件未添加：</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>IDS_IMPORT</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation>或</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation>将照片拖到此处</translation>
    </message>
</context>
<context>
    <name>IQGuideDialog</name>
    <message>
        <source>IDS_AC_DONTSHOWAGAIN</source>
        <translation>不再显示</translation>
    </message>
    <message>
        <source>IDS_AC_CLOSE</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗?</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>IDS_SAVE_FILE</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>not a file on this computer</source>
        <translation>不是此计算机上的文件</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>是文件夹</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>未找到</translation>
    </message>
    <message>
        <source>not a picture format this program reads</source>
        <translation>不是本程序能读取的图片格式</translation>
    </message>
</context>
</TS>
