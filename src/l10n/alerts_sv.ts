<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::NotificationTexts</name>
    <message>
        <source>%1 above %2</source>
        <translation>%1 över %2</translation>
    </message>
    <message>
        <source>%1 below %2</source>
        <translation>%1 under %2</translation>
    </message>
    <message>
        <source>Now %1</source>
        <translation>Nu %1</translation>
    </message>
    <message>
        <source>%1 %2 today</source>
        <translation>%1 %2 idag</translation>
    </message>
    <message>
        <source>A big move on a stock you watch.</source>
        <translation>Ett stort utslag i en aktie du bevakar.</translation>
    </message>
    <message>
        <source>Your portfolio %1 today</source>
        <translation>Din portfölj %1 idag</translation>
    </message>
    <message>
        <source>Across all your holdings.</source>
        <translation>Över alla dina innehav.</translation>
    </message>
    <message>
        <source>%1 big moves today</source>
        <translation>%1 stora rörelser idag</translation>
    </message>
    <message>
        <source>Portfolio %1</source>
        <translation>Portfölj %1</translation>
    </message>
</context>
</TS>
