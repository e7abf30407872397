<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::CloseQuestion</name>
    <message>
        <source>Keep Vantory running in the tray?</source>
        <translation>Låta Vantory köra vidare i systemfältet?</translation>
    </message>
    <message>
        <source>Vantory keeps your alerts and reminders going, and shows today&apos;s figures when you hover its icon by the clock. You can change this in Settings.</source>
        <translation>Vantory håller dina larm och påminnelser igång och visar dagens siffror när du håller muspekaren över ikonen vid klockan. Du kan ändra detta i Inställningar.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Avsluta</translation>
    </message>
    <message>
        <source>Keep running</source>
        <translation>Kör vidare</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopTray</name>
    <message>
        <source>Open Vantory</source>
        <translation>Öppna Vantory</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Avsluta</translation>
    </message>
    <message>
        <source>Start at log-in</source>
        <translation>Starta vid inloggning</translation>
    </message>
    <message>
        <source>Portfolio value</source>
        <translation>Portföljvärde</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Idag</translation>
    </message>
    <message>
        <source>Best today</source>
        <translation>Bäst idag</translation>
    </message>
    <message>
        <source>Worst today</source>
        <translation>Sämst idag</translation>
    </message>
    <message>
        <source>Market</source>
        <translation>Marknaden</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopTraySettings</name>
    <message>
        <source>Desktop</source>
        <translation>Skrivbordet</translation>
    </message>
    <message>
        <source>When I close the window</source>
        <translation>När jag stänger fönstret</translation>
    </message>
    <message>
        <source>Keep running in the tray</source>
        <translation>Kör vidare i systemfältet</translation>
    </message>
    <message>
        <source>Quit Vantory</source>
        <translation>Avsluta Vantory</translation>
    </message>
    <message>
        <source>Start at log-in</source>
        <translation>Starta vid inloggning</translation>
    </message>
    <message>
        <source>Opens in the tray when you log in.</source>
        <translation>Öppnas i systemfältet när du loggar in.</translation>
    </message>
    <message>
        <source>Check alerts while Vantory is closed</source>
        <translation>Kontrollera larm när Vantory är stängt</translation>
    </message>
    <message>
        <source>Couldn&apos;t change the scheduled checks: %1</source>
        <translation>Kunde inte ändra de schemalagda kontrollerna: %1</translation>
    </message>
    <message>
        <source>Not available here: the scheduled checks come with the installed package.</source>
        <translation>Inte tillgängligt här: de schemalagda kontrollerna följer med det installerade paketet.</translation>
    </message>
    <message>
        <source>Alerts and reminders every 5 minutes, sync every 15.</source>
        <translation>Larm och påminnelser var 5:e minut, synk var 15:e.</translation>
    </message>
</context>
<context>
    <name>vantory::StartupFailure</name>
    <message>
        <source>Vantory could not start</source>
        <translation>Vantory kunde inte starta</translation>
    </message>
    <message>
        <source>The database %1 could not be opened.</source>
        <translation>Databasen %1 kunde inte öppnas.</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Orsak: %1</translation>
    </message>
</context>
</TS>
