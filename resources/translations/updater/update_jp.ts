<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>%2 のバージョン %1 がリリースされました！</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>今すぐアップデートをダウンロードしますか？</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>今すぐアップデートをダウンロードしますか？これは必須のアップデートです。今終了するとアプリケーションが閉じます。</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>現在利用できるアップデートはありません</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>おめでとうございます！最新バージョンの %1 をお使いです</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>このビルドにはアップデートを検証するための鍵がありません。</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>アップデートのアドレスが HTTPS を使用していません。</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>アップデートを確認できませんでした</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>アップデート情報が許容サイズを超えています。</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>アップデートサーバーが時間内に応答しませんでした。</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>アップデートサーバーに接続できませんでした。</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>アップデート情報が正しく署名されていません。</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>アップデート情報を読み取れませんでした。</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>アップデート情報に有効な発行日時と有効期限がありません。</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>アップデート情報の有効期限が切れています。</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>アップデート情報が、すでに受信した情報より古いものです。</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>アップデート情報に無効なバージョンが記載されています。</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>ページのアドレスが安全な (https) アドレスではありません。</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Web ブラウザーを起動できませんでした。</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>アップデートページを開けませんでした。</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>アップデーター</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>アップデートをダウンロードしています</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>残り時間: 0 分</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>残り時間</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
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
        <translation>約 %1 時間</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>約 1 時間</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 分</translation>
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
        <translation>アップデートをダウンロードしています</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>残り時間</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>ダウンロードしたパッケージを実行できません！</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>ダウンロードしたアップデートが見つかりません！</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>ダウンロードが完了しました！</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>インストーラーは別に開きます</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>「OK」をクリックするとアップデートのインストールを開始します</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>アップデートをインストールするには、アプリケーションの終了が必要な場合があります。</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>アップデートをインストールするには、アプリケーションの終了が必要な場合があります。これは必須のアップデートです。今終了するとアプリケーションが閉じます</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>「開く」ボタンをクリックしてアップデートを適用してください</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>ダウンロードをキャンセルしてもよろしいですか？</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>ダウンロードをキャンセルしてもよろしいですか？これは必須のアップデートです。今終了するとアプリケーションが閉じます</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>アップデート情報に、このダウンロードの有効なサイズとチェックサムが記載されていません。</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>更新情報にダウンロードアドレスがありません。</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>ダウンロードのアドレスが HTTPS を使用していません。</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>ダウンロード用フォルダーを準備できませんでした。</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>この更新はプログラムの別のウィンドウで既にダウンロード中です。</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>サーバーから予定のサイズを超えるデータが送信されました。</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>サーバーが予定と異なるサイズを通知しました。</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>ダウンロードが時間内に完了しませんでした。</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>ダウンロードに失敗しました。</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>ダウンロードをディスクに書き込めませんでした。</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>ダウンロードしたファイルは、アップデート情報に記載されたものではありません。</translation>
    </message>
</context>
</TS>
