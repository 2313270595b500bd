<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TAlarmDialog</name>
    <message>
        <source>警報の設定</source>
        <translation>Alarm Settings</translation>
    </message>
    <message>
        <source>上限 %1(&amp;U):</source>
        <translation>&amp;Upper limit %1:</translation>
    </message>
    <message>
        <source>下限 %1(&amp;L):</source>
        <translation>&amp;Lower limit %1:</translation>
    </message>
    <message>
        <source>ヒステリシス %1(&amp;Y):</source>
        <translation>H&amp;ysteresis %1:</translation>
    </message>
    <message>
        <source>超えている時間 秒(&amp;T):</source>
        <translation>Beyond the limit for, s (&amp;T):</translation>
    </message>
    <message>
        <source>測定値なし 秒(&amp;N):</source>
        <translation>&amp;No reading for, s:</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>0 で無効</source>
        <translation>0 turns it off</translation>
    </message>
    <message>
        <source>デスクトップ通知(&amp;D)</source>
        <translation>&amp;Desktop notification</translation>
    </message>
    <message>
        <source>音を鳴らす(&amp;S)</source>
        <translation>&amp;Sound</translation>
    </message>
    <message>
        <source>ウィンドウを閉じても測定を続ける(&amp;K)</source>
        <translation>&amp;Keep measuring when the window is closed</translation>
    </message>
    <message>
        <source>起動時に前回のポートで測定を始める(&amp;R)</source>
        <translation>Start measuring on the last port at launch (&amp;R)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>温度を数値で入力してください（例: 30.5）。空欄は制限なしです。</source>
        <translation>Enter the temperature as a number (for example 30.5). Leave it empty for no limit.</translation>
    </message>
    <message>
        <source>下限は上限より低くしてください。</source>
        <translation>The lower limit must be below the upper limit.</translation>
    </message>
    <message>
        <source>ヒステリシスは 0 以上の数値で入力してください（例: 0.5）。</source>
        <translation>Enter the hysteresis as a number of 0 or more (for example 0.5).</translation>
    </message>
    <message>
        <source>秒数を 0 から %1 までの整数で入力してください。</source>
        <translation>Enter a whole number of seconds from 0 to %1.</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>°C</translation>
    </message>
</context>
<context>
    <name>TCalibrateDialog</name>
    <message>
        <source>校正</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>基準温度計の値 %1(&amp;R):</source>
        <translation>&amp;Reference reads %1:</translation>
    </message>
    <message>
        <source>基準温度計の名前(&amp;N):</source>
        <translation>Reference &amp;name:</translation>
    </message>
    <message>
        <source>例: ガラス温度計 4711</source>
        <translation>e.g. glass thermometer 4711</translation>
    </message>
    <message>
        <source>測定時間 秒(&amp;T):</source>
        <translation>Measuring &amp;time, seconds:</translation>
    </message>
    <message>
        <source>測定開始(&amp;M)</source>
        <translation>&amp;Measure</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>キャンセル(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>使用中の校正点(&amp;P):</source>
        <translation>&amp;Points in force:</translation>
    </message>
    <message>
        <source>校正を消去(&amp;E)</source>
        <translation>Cl&amp;ear calibration</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>基準温度計の値は %1 から %2 の範囲で入力してください。</source>
        <translation>Enter a reference from %1 to %2.</translation>
    </message>
    <message>
        <source>基準温度計の値を数値で入力してください（例: 25.3）。</source>
        <translation>Enter the reference as a number (for example 25.3).</translation>
    </message>
    <message>
        <source>基準温度計をセンサーのそばに置き、値を入力して測定を始めてください。</source>
        <translation>Put the reference beside the sensor, enter what it reads and start measuring.</translation>
    </message>
    <message>
        <source>校正には測定中の読み取りを使います。先に測定を始めてください。</source>
        <translation>Calibration uses the readings of a run: start measuring first.</translation>
    </message>
    <message>
        <source>平均 %1、ばらつき %2%3、%4 回の読み取り</source>
        <translation>Mean %1, spread %2%3, %4 readings</translation>
    </message>
    <message>
        <source>%1  基準 %2  読み取り %3</source>
        <translation>%1  reference %2  read %3</translation>
    </message>
    <message>
        <source>校正なし: 変換器の値をそのまま表示します。</source>
        <translation>No calibration: the converter&apos;s readings are shown as they are.</translation>
    </message>
    <message>
        <source>補正: %1%2 を加えます。</source>
        <translation>Correction: %1%2 is added.</translation>
    </message>
    <message>
        <source>補正: 2 点を通る直線（傾き %1）</source>
        <translation>Correction: the line through both points (gain %1)</translation>
    </message>
    <message>
        <source>読み取りが %1 回しかありません。%2 回以上の読み取りが必要です。</source>
        <translation>Only %1 readings were taken; a point needs %2 or more.</translation>
    </message>
    <message>
        <source>読み取りのばらつきが %1%2 あり、%3%2 を超えています。センサーと基準温度計を一緒に置いて、落ち着くまで待ってください。</source>
        <translation>The readings moved by %1%2, more than %3%2: keep the sensor and the reference together until they settle.</translation>
    </message>
    <message>
        <source>平均 %1 が基準の %2 から %3%4 以上離れています。入力した値と、センサーが基準温度計のそばにあることを確かめてください。</source>
        <translation>The mean %1 is more than %3%4 from the reference %2: check the number entered, and that the sensor is beside the reference.</translation>
    </message>
    <message>
        <source>もう一方の校正点と合わせると、傾きが %1 から %2 の範囲を外れます。どちらかの点を測り直すか、校正を消去してください。</source>
        <translation>With the other point, the line&apos;s gain would fall outside %1 to %2: measure one of the points again, or clear the calibration.</translation>
    </message>
    <message>
        <source>校正 - %1</source>
        <translation>Calibrate - %1</translation>
    </message>
    <message>
        <source>基準温度計の名前は、制御文字や書式文字を含まない 1 行の %1 文字以内で入力してください。</source>
        <translation>Name the reference in one line of at most %1 characters, without control or format characters.</translation>
    </message>
    <message>
        <source>平均の読み取りが数値ではありません。</source>
        <translation>Its mean reading is no number.</translation>
    </message>
    <message>
        <source>有効な校正点が %1 点を超えています。</source>
        <translation>More than %1 points are in force.</translation>
    </message>
    <message>
        <source>校正点の日時が今より 1 分以上先です。</source>
        <translation>It is dated more than a minute from now.</translation>
    </message>
    <message>
        <source>%1 の校正点（基準 %2）が規則に合わないため、校正は適用せず、変換器の値をそのまま表示します: %3</source>
        <translation>The calibration point of %1 (reference %2) fails the rules, so the calibration is not applied and the readings are shown uncorrected: %3</translation>
    </message>
    <message>
        <source>基準が変換器の読める %1 から %2 の範囲を外れています。</source>
        <translation>Its reference is beyond what the converter reads, %1 to %2.</translation>
    </message>
</context>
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
    <message>
        <source>ＭＳ ゴシック</source>
        <extracomment>The font of the board check&apos;s report: any translation stands for the system&apos;s fixed-pitch font.</extracomment>
        <translation>system fixed-pitch</translation>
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
        <extracomment>The title while the window shows a recording: short, for the window&apos;s narrow title bar.</extracomment>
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
    <message>
        <source>設定ファイルを読めないので、既定の設定を使います。</source>
        <translation>The settings file cannot be read, so the default settings are used.</translation>
    </message>
    <message>
        <source>警報の設定(&amp;A)…</source>
        <translation>&amp;Alarm Settings…</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。次の起動では前の設定になります。</source>
        <translation>The settings could not be saved. The next start will use the earlier settings.</translation>
    </message>
    <message>
        <source>ログイン時の起動を設定できませんでした。</source>
        <translation>Starting at login could not be set.</translation>
    </message>
    <message>
        <source>温度が上限を超えました</source>
        <translation>Temperature above the upper limit</translation>
    </message>
    <message>
        <source>温度の上限の警報が終わりました</source>
        <translation>Upper limit alarm over</translation>
    </message>
    <message>
        <source>温度が下限を下回りました</source>
        <translation>Temperature below the lower limit</translation>
    </message>
    <message>
        <source>温度の下限の警報が終わりました</source>
        <translation>Lower limit alarm over</translation>
    </message>
    <message>
        <source>測定値が届きません</source>
        <translation>No readings</translation>
    </message>
    <message>
        <source>測定値が戻りました</source>
        <translation>Readings are back</translation>
    </message>
    <message>
        <source>%1（下限 %2）</source>
        <translation>%1 (lower limit %2)</translation>
    </message>
    <message>
        <source>%1（上限 %2）</source>
        <translation>%1 (upper limit %2)</translation>
    </message>
    <message>
        <source>%1 秒間、測定値がありません</source>
        <translation>No reading for %1 seconds</translation>
    </message>
    <message>
        <source>測定の停止か設定の変更で終わりました</source>
        <translation>Ended by stopping the measurement or changing the settings</translation>
    </message>
    <message>
        <source>ポート %1</source>
        <translation>Port %1</translation>
    </message>
    <message>
        <source>アダプターが外れました</source>
        <translation>The adapter is gone</translation>
    </message>
    <message>
        <source>ポート %1 が戻るのを待っています。戻れば測定を続けます。</source>
        <translation>Waiting for port %1 to come back. Measuring goes on when it does.</translation>
    </message>
    <message>
        <source>アダプターが戻りました</source>
        <translation>The adapter is back</translation>
    </message>
    <message>
        <source>ポート %1 で測定を続けています。</source>
        <translation>Measuring goes on on port %1.</translation>
    </message>
    <message>
        <source>校正(&amp;C)…</source>
        <translation>&amp;Calibrate…</translation>
    </message>
    <message>
        <source>摂氏 ℃</source>
        <translation>Celsius °C</translation>
    </message>
    <message>
        <source>華氏 °F</source>
        <translation>Fahrenheit °F</translation>
    </message>
    <message>
        <source>ケルビン K</source>
        <translation>Kelvin K</translation>
    </message>
    <message>
        <source>校正を保存できませんでした</source>
        <translation>The calibration could not be saved</translation>
    </message>
    <message>
        <source>校正を消去できませんでした</source>
        <translation>The calibration could not be cleared</translation>
    </message>
    <message>
        <source>単位(&amp;T)</source>
        <translation>&amp;Unit</translation>
    </message>
    <message>
        <source>このアダプターでは、すべてのセンサーを 1 秒ごとには読めません。%1 秒ごとに読みます。</source>
        <translation>On this adapter the sensors cannot all be read every second. They are read every %1 seconds.</translation>
    </message>
    <message>
        <source>設定ファイルの [sensors] の次の行は使えないので、飛ばしました。</source>
        <translation>These lines of the settings file&apos;s [sensors] section cannot be used and were skipped.</translation>
    </message>
    <message>
        <source>センサー %1</source>
        <translation>Sensor %1</translation>
    </message>
    <message>
        <source>センサー(&amp;N)…</source>
        <translation>Se&amp;nsors…</translation>
    </message>
    <message>
        <source>サービスが記録するポートの校正は、サービスの記録に保存します。管理者として thermometer-cli --calibrate で保存してください。</source>
        <translation>A calibration of a port the service records is kept in the service&apos;s store: keep it with thermometer-cli --calibrate, as an administrator.</translation>
    </message>
    <message>
        <source>記録が終わりました</source>
        <translation>The recording ended</translation>
    </message>
    <message>
        <source>サービスはポート %1 の記録を終えました。</source>
        <translation>The service stopped recording port %1.</translation>
    </message>
    <message>
        <source>ポート %1 の記録が終わりました。</source>
        <translation>The recording of port %1 ended.</translation>
    </message>
    <message>
        <source>サービスが記録中</source>
        <translation>the service records</translation>
    </message>
    <message>
        <source>別のウィンドウが記録中</source>
        <translation>a window records</translation>
    </message>
    <message>
        <source>コマンドラインが記録中</source>
        <translation>the CLI records</translation>
    </message>
    <message>
        <source>記録は終わりました</source>
        <translation>recording ended</translation>
    </message>
    <message>
        <source>デジタル温度計 — %1</source>
        <translation>Thermometer — %1</translation>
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
    <message>
        <source>温度 (°F)</source>
        <translation>Temperature (°F)</translation>
    </message>
    <message>
        <source>温度 (K)</source>
        <translation>Temperature (K)</translation>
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
    <name>TSensorsDialog</name>
    <message>
        <source>センサー - %1</source>
        <translation>Sensors - %1</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>入力</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>%1 チャンネル %2</source>
        <translation>%1 channel %2</translation>
    </message>
    <message>
        <source>（応答なし）</source>
        <translation> (not answering)</translation>
    </message>
    <message>
        <source>空けると %1 と呼びます</source>
        <translation>Left empty, it is called %1</translation>
    </message>
    <message>
        <source>配線した入力にチェックを入れ、名前を付けてください（英字、数字、- と _ で 32 文字まで）。</source>
        <translation>Tick the inputs that are wired and name them (letters, digits, - and _, at most 32).</translation>
    </message>
    <message>
        <source>%1 のバスで変換器を探しています…</source>
        <translation>Looking for converters on the bus of %1…</translation>
    </message>
    <message>
        <source>バスで見つかった変換器とそのチャンネルです。</source>
        <translation>The converters found on the bus and their channels.</translation>
    </message>
    <message>
        <source>バスに変換器が見つかりません。</source>
        <translation>No converter was found on the bus.</translation>
    </message>
    <message>
        <source>ボードを読めないので、変換器を探せません。</source>
        <translation>The board cannot be read, so no converter can be looked for.</translation>
    </message>
    <message>
        <source>「%1」はセンサーの名前にできません。英字、数字、- と _ で 32 文字までの名前にしてください。</source>
        <translation>&quot;%1&quot; cannot be a sensor&apos;s name. Use letters, digits, - and _, at most 32 of them.</translation>
    </message>
    <message>
        <source>「%1」という名前が二つあります。センサーごとに違う名前を付けてください。</source>
        <translation>Two sensors are called &quot;%1&quot;. Give each sensor a name of its own.</translation>
    </message>
</context>
<context>
    <name>TTimer</name>
    <message>
        <source>タイマーを開始できません。ほかのプログラムを閉じてから、もう一度測定してください。</source>
        <translation>The timer cannot be started. Close other programs, then start measuring again.</translation>
    </message>
</context>
<context>
    <name>TTrayIcon</name>
    <message>
        <source>停止(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>測定(&amp;M)</source>
        <translation>&amp;Measure</translation>
    </message>
    <message>
        <source>ウィンドウを表示(&amp;W)</source>
        <translation>Show the &amp;Window</translation>
    </message>
    <message>
        <source>終了(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>（警報）</source>
        <translation> (alarm)</translation>
    </message>
</context>
</TS>
