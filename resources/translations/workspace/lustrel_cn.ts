<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>调整</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>人像</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>降噪</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>LOMO</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>特效</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>证件照</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>前/后</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>像素</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>没有可保存的图片。</translation>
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
        <source>there is not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>引擎报告了错误 %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>无法完成编辑：%1。照片保持原样。</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>图片太大，无法编辑（%1 x %2 像素）。</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>文件为空。</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>文件已损坏，无法打开。</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>无法读取文件：其中图片的格式本程序无法识别。</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>照片已损坏：部分内容可能缺失或显示为灰色。仍可对其进行编辑。</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>无法解码相机的原始数据：改为显示相机的预览图（%1 x %2）。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>WebP 文件最多只能容纳 %1 x %1 像素的图片</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>无法写入照片的元数据</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>无法写入照片的元数据：%1</translation>
    </message>
</context>
</TS>
