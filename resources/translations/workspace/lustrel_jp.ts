<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>調整</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>ポートレート</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>ノイズ除去</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>トイカメラ</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>エフェクト</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>名前を付けて保存</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>証明写真</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>前/後</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>%1 を開けません: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>不明なエラー</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>保存する画像がありません。</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>保存しないと変更内容は失われます。</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>保存しない</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>メモリが不足しています</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>エンジンがエラー %1 を報告しました</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>編集を実行できませんでした: %1。写真は元のままです。</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>画像が大きすぎて編集できません (%1 x %2 ピクセル)。</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>ファイルが空です。</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>ファイルが破損しているため開けません。</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>ファイルを読み込めません: 画像がプログラムの認識できない形式で保存されています。</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>写真が破損しています: 一部が欠けているか灰色になっている可能性があります。編集は可能です。</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>カメラの RAW データをデコードできませんでした: 代わりにカメラのプレビュー (%1 x %2) を表示しています。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>メモリが不足しています</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>WebP ファイルに保存できる画像は最大 %1 x %1 ピクセルです</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>写真のメタデータを書き込めませんでした</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>写真のメタデータを書き込めませんでした: %1</translation>
    </message>
</context>
</TS>
