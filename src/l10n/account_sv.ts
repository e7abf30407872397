<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::SyncStatusLine</name>
    <message>
        <source>last reached %1</source>
        <translation>senast nådd %1</translation>
    </message>
    <message>
        <source>✓ Synced</source>
        <translation>✓ Synkat</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) waiting to sync</source>
        <translation>
            <numerusform>%n ändring väntar på synk</numerusform>
            <numerusform>%n ändringar väntar på synk</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Offline since %1: %n change(s) waiting</source>
        <translation>
            <numerusform>Offline sedan %1: %n ändring väntar</numerusform>
            <numerusform>Offline sedan %1: %n ändringar väntar</numerusform>
        </translation>
    </message>
    <message>
        <source>Server unreachable since %1, retrying</source>
        <translation>Servern nås inte sedan %1, försöker igen</translation>
    </message>
    <message>
        <source>Log in again to resume syncing</source>
        <translation>Logga in igen för att fortsätta synka</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) refused by the server</source>
        <translation>
            <numerusform>%n ändring nekades av servern</numerusform>
            <numerusform>%n ändringar nekades av servern</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::RefusedChangesDialog</name>
    <message>
        <source>Refused by the server</source>
        <translation>Nekat av servern</translation>
    </message>
    <message>
        <source>These changes stay on this computer only. The reason is shown for each.</source>
        <translation>De här ändringarna finns bara på den här datorn. Orsaken visas för var och en.</translation>
    </message>
</context>
<context>
    <name>vantory::AccountGate</name>
    <message>
        <source>This installation is locked</source>
        <translation>Den här installationen är låst</translation>
    </message>
    <message>
        <source>The server has locked Vantory on this computer.</source>
        <translation>Servern har låst Vantory på den här datorn.</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Orsak: %1</translation>
    </message>
    <message>
        <source>Your password must be changed</source>
        <translation>Du måste byta lösenord</translation>
    </message>
    <message>
        <source>The server asks for a new password before Vantory can be used with this account.</source>
        <translation>Servern kräver ett nytt lösenord innan Vantory kan användas med det här kontot.</translation>
    </message>
</context>
</TS>
