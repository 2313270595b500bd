<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TCheckDialog</name>
    <message>
        <source>ボードの診断 - %1</source>
        <translation>Board check - %1</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1 を診断しています…</source>
        <translation>Checking %1…</translation>
    </message>
    <message>
        <source>ボードは読めます。</source>
        <translation>The board reads.</translation>
    </message>
    <message>
        <source>ボードはまだ読めません。</source>
        <translation>The board does not read yet.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>インターフェースボードが見つかりません</source>
        <translation>No interface board found</translation>
    </message>
    <message>
        <source>初期化に失敗しました</source>
        <translation>Initialisation failed</translation>
    </message>
    <message>
        <source>接続が切れました</source>
        <translation>The connection was lost</translation>
    </message>
    <message>
        <source>デジタル温度計</source>
        <translation>Digital Thermometer</translation>
    </message>
    <message>
        <source>現在の温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>接続ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>測定</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>履歴グラフ(&amp;H)…</source>
        <translation>&amp;History graph…</translation>
    </message>
    <message>
        <source>CSV に保存(&amp;S)…</source>
        <translation>&amp;Save as CSV…</translation>
    </message>
    <message>
        <source>ボードを診断(&amp;D)…</source>
        <translation>&amp;Diagnose the board…</translation>
    </message>
    <message>
        <source>CSV に保存できませんでした</source>
        <translation>Could not save as CSV</translation>
    </message>
    <message>
        <source>測定値をファイルに保存できません。測定は続け、値は保存できるようになってから書き込みます。</source>
        <translation>The readings cannot be saved to their file. Measuring goes on, and they are written once they can be.</translation>
    </message>
    <message>
        <source>測定値のファイルが壊れていたので、次の名前で残し、新しいファイルに保存します。</source>
        <translation>The file of readings was damaged. It is kept under the name below, and the readings go to a new file.</translation>
    </message>
    <message>
        <source>測定値のファイルは新しい版のプログラムのものなので、変更しません。履歴にはこの起動からの値だけを表示します。</source>
        <translation>The file of readings belongs to a newer version of the program and is left as it is. The history shows the readings since this start only.</translation>
    </message>
    <message>
        <source>接続ポートが空です。COM1 などのポート名を入力してください。</source>
        <translation>The port is empty. Enter a port name such as COM1.</translation>
    </message>
</context>
<context>
    <name>THistoryGraph</name>
    <message>
        <source>温度 (℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>THistoryWindow</name>
    <message>
        <source>10 分</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 時間</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>24 時間</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7 日</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30 日</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>1 年</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>温度の履歴</source>
        <translation>Temperature History</translation>
    </message>
    <message>
        <source>温度の履歴 - %1</source>
        <translation>Temperature History - %1</translation>
    </message>
    <message>
        <source>表示する範囲(&amp;R):</source>
        <translation>&amp;Range shown:</translation>
    </message>
</context>
<context>
    <name>TQtDialogs</name>
    <message>
        <source>CSV に保存</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>TTimer</name>
    <message>
        <source>タイマーを開始できません。ほかのプログラムを閉じてから、もう一度測定してください。</source>
        <translation>The timer cannot be started. Close other programs, then start measuring again.</translation>
    </message>
</context>
</TS>
