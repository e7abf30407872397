<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>vantory::SyncStatusLine</name>
    <message numerus="yes">
        <source>%n change(s) waiting to sync</source>
        <translation>
            <numerusform>%n change waiting to sync</numerusform>
            <numerusform>%n changes waiting to sync</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Offline since %1: %n change(s) waiting</source>
        <translation>
            <numerusform>Offline since %1: %n change waiting</numerusform>
            <numerusform>Offline since %1: %n changes waiting</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) refused by the server</source>
        <translation>
            <numerusform>%n change refused by the server</numerusform>
            <numerusform>%n changes refused by the server</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::AccountTexts</name>
    <message numerus="yes">
        <source>%n change(s) haven&apos;t reached the server and will be lost.</source>
        <translation>
            <numerusform>%n change hasn&apos;t reached the server and will be lost.</numerusform>
            <numerusform>%n changes haven&apos;t reached the server and will be lost.</numerusform>
        </translation>
    </message>
</context>
</TS>
