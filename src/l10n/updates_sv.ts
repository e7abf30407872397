<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::UpdateButton</name>
    <message>
        <source>Vantory %1 is available</source>
        <translation>Vantory %1 finns tillgänglig</translation>
    </message>
</context>
<context>
    <name>vantory::UpdateDialog</name>
    <message>
        <source>Vantory %1 is available</source>
        <translation>Vantory %1 finns tillgänglig</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Nyheter</translation>
    </message>
    <message>
        <source>Downloading the update…</source>
        <translation>Laddar ner uppdateringen…</translation>
    </message>
    <message>
        <source>The download failed. Try again, or download it in the browser.</source>
        <translation>Nedladdningen misslyckades. Försök igen, eller ladda ner den i webbläsaren.</translation>
    </message>
    <message>
        <source>Download in browser</source>
        <translation>Ladda ner i webbläsaren</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Senare</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Försök igen</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Uppdatera nu</translation>
    </message>
</context>
</TS>
