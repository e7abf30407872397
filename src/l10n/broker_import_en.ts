<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>vantory::BrokerImportScreen</name>
    <message numerus="yes">
        <source>Import %n trade(s)</source>
        <translation>
            <numerusform>Import %n trade</numerusform>
            <numerusform>Import %n trades</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n trade(s)</source>
        <translation>
            <numerusform>%n trade</numerusform>
            <numerusform>%n trades</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n trade(s) wait on instruments that are not confirmed and are not imported.</source>
        <translation>
            <numerusform>%n trade waits on an instrument that is not confirmed and is not imported.</numerusform>
            <numerusform>%n trades wait on instruments that are not confirmed and are not imported.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::BrokerImportViewModel</name>
    <message numerus="yes">
        <source>%1 (%n line(s): %2)</source>
        <translation>
            <numerusform>%1 (%n line: %2)</numerusform>
            <numerusform>%1 (%n lines: %2)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::ImportSummaryView</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::InstrumentPickCard</name>
    <message numerus="yes">
        <source>%1 · %n trade(s)</source>
        <translation>
            <numerusform>%1 · %n trade</numerusform>
            <numerusform>%1 · %n trades</numerusform>
        </translation>
    </message>
</context>
</TS>
