<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>TBoardCheck</name>
    <message>
        <source>a CDC-ACM adapter reports no real CTS, so the data line cannot come back through it; the board needs an adapter with modem lines (FTDI, CP210x, CH340, PL2303)</source>
        <translation>CDC-ACM アダプターは本当の CTS を伝えないので、データ線がそこを通って戻れません。ボードにはモデム線のあるアダプター（FTDI、CP210x、CH340、PL2303）が要ります</translation>
    </message>
    <message>
        <source>a CH340/CH341 sends its modem lines when they change, so CTS is a copy that comes late; reads wait for it</source>
        <translation>CH340/CH341 はモデム線を変化したときに送るので、CTS は遅れて届く写しです。読み取りはそれを待ちます</translation>
    </message>
    <message>
        <source>a PL2303 reports its modem lines through an interrupt endpoint, so CTS is a copy that comes late; reads wait for it</source>
        <translation>PL2303 はモデム線を割り込みエンドポイントで伝えるので、CTS は遅れて届く写しです。読み取りはそれを待ちます</translation>
    </message>
    <message>
        <source>Linux&apos;s ftdi_sio asks an FTDI chip for its modem lines on each look, so CTS comes with the call (on Windows, FTDI&apos;s driver reports the copy in the chip&apos;s status packets instead)</source>
        <translation>Linux の ftdi_sio は見るたびに FTDI チップへモデム線を問い合わせるので、CTS は呼び出しと同時に届きます（Windows では、FTDI のドライバーがチップの状態パケットにある写しを伝えます）</translation>
    </message>
    <message>
        <source>FTDI&apos;s Windows driver reports CTS from the copy in the chip&apos;s status packets, sent every latency timer (16 ms by default, in the port&apos;s advanced settings); reads wait for it</source>
        <translation>FTDI の Windows ドライバーは、チップの状態パケットにある CTS の写しを伝えます。パケットはレイテンシタイマー（既定 16 ms、ポートの詳細設定にあります）ごとに届くので、読み取りはそれを待ちます</translation>
    </message>
    <message>
        <source>a CP210x is asked for its modem lines on each look, so CTS comes with the call</source>
        <translation>CP210x には見るたびにモデム線を問い合わせるので、CTS は呼び出しと同時に届きます</translation>
    </message>
    <message>
        <source>a line call failed: %1</source>
        <translation>線の操作に失敗しました: %1</translation>
    </message>
    <message>
        <source>the adapter was unplugged; plug it in and check again</source>
        <translation>アダプターが抜かれました。差し込んでから、もう一度診断してください</translation>
    </message>
    <message>
        <source>a device without modem lines (a pseudo-terminal, some Bluetooth ports) cannot carry the board: use a real serial port or USB-serial adapter; with one, unplug it, plug it in again and check again</source>
        <translation>モデム線のないデバイス（疑似端末、一部の Bluetooth ポート）ではボードを使えません。本物のシリアルポートか USB シリアルアダプターを使ってください。それを使っている場合は、抜いて差し直してから、もう一度診断してください</translation>
    </message>
    <message>
        <source>%1 is %2, which is not a serial device, so it was not opened</source>
        <translation>%1 は %2 ですが、シリアルデバイスではないので開きませんでした</translation>
    </message>
    <message>
        <source>name a serial port; &apos;%1&apos; shows them</source>
        <translation>シリアルポートを指定してください。&apos;%1&apos; で一覧が出ます</translation>
    </message>
    <message>
        <source>%1 is %2, which does not exist</source>
        <translation>%1 は %2 ですが、存在しません</translation>
    </message>
    <message>
        <source>plug the adapter in, or name a port that &apos;%1&apos; shows</source>
        <translation>アダプターを差し込むか、&apos;%1&apos; に出るポートを指定してください</translation>
    </message>
    <message>
        <source>; driver %1</source>
        <translation>。ドライバーは %1</translation>
    </message>
    <message>
        <source>; %1</source>
        <translation>。%1</translation>
    </message>
    <message>
        <source>; also %1</source>
        <translation>。別名は %1</translation>
    </message>
    <message>
        <source>%1 is %2, a serial device</source>
        <translation>%1 は %2 で、シリアルデバイスです</translation>
    </message>
    <message>
        <source>%1 is %2, busy</source>
        <translation>%1 は %2 ですが、使用中です</translation>
    </message>
    <message>
        <source>%1 is %2, busy: held by %3</source>
        <translation>%1 は %2 ですが、使用中です: %3 が開いています</translation>
    </message>
    <message>
        <source>close the program that holds it (a terminal, a modem manager, another thermometer)</source>
        <translation>ポートを開いているプログラム（端末、モデムマネージャー、ほかの温度計）を閉じてください</translation>
    </message>
    <message>
        <source>%1 is %2, which you may not open: it belongs to the group %3, which you are not in</source>
        <translation>%1 は %2 ですが、開く権限がありません: ポートはグループ %3 のもので、あなたはそのグループに入っていません</translation>
    </message>
    <message>
        <source>%1, then log out and in again</source>
        <translation>%1 を実行し、ログアウトしてから再ログインしてください</translation>
    </message>
    <message>
        <source>%1 is %2, which you may not open</source>
        <translation>%1 は %2 ですが、開く権限がありません</translation>
    </message>
    <message>
        <source>ask whoever runs this machine for access to the port</source>
        <translation>このコンピューターの管理者に、ポートを使えるようにしてもらってください</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 は %2 です</translation>
    </message>
    <message>
        <source>; it does not open: %1</source>
        <translation>。開けません: %1</translation>
    </message>
    <message>
        <source>plug the adapter in, or name a port that &apos;%1&apos; shows; an adapter that is there: unplug it, plug it in again and check again</source>
        <translation>アダプターを差し込むか、&apos;%1&apos; に出るポートを指定してください。アダプターがつながっている場合は、抜いて差し直してから、もう一度診断してください</translation>
    </message>
    <message>
        <source>; how late CTS is cannot be told, since it does not follow the data line (below)</source>
        <translation>。CTS がデータ線に従わないので、CTS の遅れは測れません（下を参照）</translation>
    </message>
    <message>
        <source>; CTS follows at once, and reads do not wait</source>
        <translation>。CTS はすぐに従うので、読み取りは待ちません</translation>
    </message>
    <message>
        <source>CTS stays on whatever the data line does: the line does not come back through the board</source>
        <translation>データ線がどうなっても CTS はオンのままです: データ線がボードを通って戻ってきません</translation>
    </message>
    <message>
        <source>CTS stays off whatever the data line does: the line does not come back through the board</source>
        <translation>データ線がどうなっても CTS はオフのままです: データ線がボードを通って戻ってきません</translation>
    </message>
    <message>
        <source>use an adapter with real modem lines: </source>
        <translation>本物のモデム線のあるアダプターを使ってください: </translation>
    </message>
    <message>
        <source>check that the board is plugged into this port, that it has power, and the RTS and CTS wires between the port and the board (%1)</source>
        <translation>ボードがこのポートにつながっていること、電源が入っていること、ポートとボードの間の RTS と CTS の配線を確かめてください（%1）</translation>
    </message>
    <message>
        <source>; a device may also hold the data line low: take the board&apos;s power away for a moment (unplug the adapter) and check again</source>
        <translation>。デバイスがデータ線を Low に保っていることもあります: ボードの電源をいったん切って（アダプターを抜いて）、もう一度診断してください</translation>
    </message>
    <message>
        <source>the data line comes back through CTS, but it stays low with the bus released: a device holds it, a converter that stopped in the middle of a transfer</source>
        <translation>データ線は CTS を通って戻ってきますが、バスを解放しても Low のままです: 転送の途中で止まった変換器などのデバイスがデータ線を保っています</translation>
    </message>
    <message>
        <source>take the board&apos;s power away for a moment (unplug the adapter) and check again</source>
        <translation>ボードの電源をいったん切って（アダプターを抜いて）、もう一度診断してください</translation>
    </message>
    <message>
        <source>the data line comes back through CTS both ways, and the bus is idle high</source>
        <translation>データ線は両方向とも CTS を通って戻り、バスは空きで High です</translation>
    </message>
    <message>
        <source>nothing answers at 0x68, nor at any other address of the MCP342x family (0x69 to 0x6F)</source>
        <translation>0x68 にも、MCP342x ファミリーのほかのアドレス（0x69〜0x6F）にも応答がありません</translation>
    </message>
    <message>
        <source>check the converter&apos;s supply and its SCL and SDA wires to the board&apos;s inverters (%1)</source>
        <translation>変換器の電源と、ボードのインバーターへの SCL と SDA の配線を確かめてください（%1）</translation>
    </message>
    <message>
        <source>the check was stopped after %1 of %2 readings</source>
        <translation>%2 回の測定のうち %1 回で診断を止めました</translation>
    </message>
    <message>
        <source>none of %1 readings was answered; </source>
        <translation>%1 回の測定のどれにも応答がありません。</translation>
    </message>
    <message>
        <source>the converter answered its address but not the readings: check the adapter step&apos;s figures and try another adapter</source>
        <translation>変換器はアドレスには応答しましたが、測定には応答しません: アダプターの段の数値を確かめ、別のアダプターを試してください</translation>
    </message>
    <message>
        <source>some readings got no answer: the adapter&apos;s timing may vary more than it did while it was measured; check again, and try another adapter</source>
        <translation>応答のない測定がありました: アダプターのタイミングが、測ったときより大きくばらつくことがあります。もう一度診断し、別のアダプターを試してください</translation>
    </message>
    <message>
        <source>port</source>
        <translation>ポート</translation>
    </message>
    <message>
        <source>adapter</source>
        <translation>アダプター</translation>
    </message>
    <message>
        <source>board</source>
        <translation>ボード</translation>
    </message>
    <message>
        <source>converter</source>
        <translation>変換器</translation>
    </message>
    <message>
        <source>readings</source>
        <translation>測定</translation>
    </message>
    <message>
        <source>Checking %1</source>
        <translation>%1 の診断</translation>
    </message>
    <message>
        <source>[ ok ] </source>
        <translation>[ OK ] </translation>
    </message>
    <message>
        <source>[FAIL] </source>
        <translation>[失敗] </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Note: %1</source>
        <translation>注：%1</translation>
    </message>
    <message>
        <source>Try: %1</source>
        <translation>対処：%1</translation>
    </message>
    <message>
        <source>The board reads.</source>
        <translation>ボードは読めます。</translation>
    </message>
    <message>
        <source>The board does not read yet.</source>
        <translation>ボードはまだ読めません。</translation>
    </message>
    <message>
        <source>a line call takes %1 ms (min / median / max of %2)</source>
        <translation>線の操作 1 回に %1 ms かかります（%2 回の最小 / 中央値 / 最大）</translation>
    </message>
    <message>
        <source>; a change of the data line shows on CTS after %1 ms released, %2 ms driven low (%3 of %4 at the first look)</source>
        <translation>。データ線の変化は、解放で %1 ms、Low への駆動で %2 ms の後に CTS に現れます（%4 回のうち %3 回は最初の確認で）</translation>
    </message>
    <message>
        <source>; each read of the data line allows CTS %1 ms</source>
        <translation>。データ線を読むたびに CTS を %1 ms 待ちます</translation>
    </message>
    <message>
        <source>one reading takes %1 s (longest %2 s), so readings can come every %3 s at the shortest</source>
        <translation>1 回の測定に %1 秒（最長 %2 秒）かかるので、測定間隔は最短で %3 秒です</translation>
    </message>
    <message>
        <source>%1 of %2 answered, %3 to %4 °C (spread %5 °C); </source>
        <translation>%2 回のうち %1 回応答、%3〜%4 ℃（幅 %5 ℃）。</translation>
    </message>
    <message>
        <source>a device answers at %1, but the configuration %2 was not acknowledged</source>
        <translation>%1 でデバイスが応答しますが、設定 %2 が受け付けられませんでした</translation>
    </message>
    <message>
        <source>a device answers at %1, but the configuration %2 was read back as %3</source>
        <translation>%1 でデバイスが応答しますが、設定 %2 が %3 として読み戻されました</translation>
    </message>
    <message>
        <source>an MCP342x answers at %1; its configuration %2 (16 bits, gain 2, continuous) reads back as written</source>
        <translation>%1 で MCP342x が応答し、設定 %2（16 ビット、ゲイン 2、連続変換）が書いたとおりに読み戻せます</translation>
    </message>
    <message>
        <source>MCP342x converters answer at %1; the configuration %2 (16 bits, gain 2, continuous) of the one at %3 reads back as written</source>
        <translation>%1 で MCP342x 変換器が応答し、%3 のものの設定 %2（16 ビット、ゲイン 2、連続変換）が書いたとおりに読み戻せます</translation>
    </message>
    <message>
        <source>make sure the device at %1 is an MCP3421 to MCP3428; if it is, the bits are lost on the way: check the board&apos;s wiring and try another adapter</source>
        <translation>%1 のデバイスが MCP3421〜MCP3428 であることを確かめてください。そうであれば、ビットが途中で失われています: ボードの配線を確かめ、別のアダプターを試してください</translation>
    </message>
    <message>
        <source>; </source>
        <translation>。</translation>
    </message>
    <message>
        <source>at %1, channels 1 to 4: %2 °C</source>
        <translation>%1 のチャンネル 1〜4 は %2 ℃</translation>
    </message>
    <message>
        <source>a converter of two channels (MCP3422, MCP3423) reads channels 1 and 2 again as 3 and 4; a channel with nothing wired reads some value near 0 °C or at the end of the scale</source>
        <translation>2 チャンネルの変換器（MCP3422、MCP3423）はチャンネル 3 と 4 でチャンネル 1 と 2 をもう一度読みます。何もつないでいないチャンネルは 0 ℃ 近くか目盛りの端の値を読みます</translation>
    </message>
    <message>
        <source>a converter answered its address but not every reading: check the adapter step&apos;s figures and try another adapter</source>
        <translation>変換器はアドレスには応答しましたが、すべての読み取りには応答しませんでした: アダプターの項目の数値を確かめ、別のアダプターを試してください</translation>
    </message>
    <message>
        <source>nothing answers at %1, where the sensor %2 is read; converters answer at %3</source>
        <translation>センサー %2 を読む %1 では何も応答しませんが、%3 で変換器が応答します</translation>
    </message>
    <message>
        <source>set the converter&apos;s address pins (Adr0 and Adr1) for %1 (see its data sheet), or name the sensors at the addresses that answer, such as %2</source>
        <translation>変換器のアドレスピン（Adr0 と Adr1）を %1 に設定するか（データシートを参照）、応答するアドレスのセンサーを %2 のように指定してください</translation>
    </message>
    <message>
        <source>channels</source>
        <translation>チャンネル</translation>
    </message>
</context>
</TS>
