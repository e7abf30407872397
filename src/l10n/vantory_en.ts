<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>vantory::AppLocalizations</name>
    <message numerus="yes">
        <source>%n buy(s)</source>
        <translation>
            <numerusform>%n buy</numerusform>
            <numerusform>%n buys</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sell(s)</source>
        <translation>
            <numerusform>%n sell</numerusform>
            <numerusform>%n sells</numerusform>
        </translation>
    </message>
</context>
</TS>
