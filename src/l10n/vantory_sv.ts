<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::AppLocalizations</name>
    <message numerus="yes">
        <source>%n buy(s)</source>
        <translation>
            <numerusform>%n köp</numerusform>
            <numerusform>%n köp</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sell(s)</source>
        <translation>
            <numerusform>%n sälj</numerusform>
            <numerusform>%n sälj</numerusform>
        </translation>
    </message>
    <message>
        <source>Reminder</source>
        <translation>Påminnelse</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopRail</name>
    <message>
        <source>Settings</source>
        <translation>Inställningar</translation>
    </message>
    <message>
        <source>Browse stock lists</source>
        <translation>Bläddra bland aktielistor</translation>
    </message>
    <message>
        <source>Trade log</source>
        <translation>Affärslogg</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Larm</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopRoutes</name>
    <message>
        <source>Trade log</source>
        <translation>Affärslogg</translation>
    </message>
    <message>
        <source>Welcome to Vantory</source>
        <translation>Välkommen till Vantory</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Vantory</source>
        <translation>Vantory</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Inställningar</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Larm</translation>
    </message>
    <message>
        <source>Portfolio</source>
        <translation>Portfölj</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ärende</translation>
    </message>
    <message>
        <source>Report a bug</source>
        <translation>Rapportera ett fel</translation>
    </message>
    <message>
        <source>Tickets</source>
        <translation>Ärenden</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopShell</name>
    <message>
        <source>Portfolio</source>
        <translation>Portfölj</translation>
    </message>
    <message>
        <source>Your positions</source>
        <translation>Dina innehav</translation>
    </message>
    <message>
        <source>Log a trade</source>
        <translation>Logga en affär</translation>
    </message>
    <message>
        <source>Stats</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Tracked universe</source>
        <translation>Bevakade aktier</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopWindow</name>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
</context>
<context>
    <name>vantory::Donut</name>
    <message>
        <source>selected</source>
        <translation>vald</translation>
    </message>
    <message>
        <source>fees and tax </source>
        <translation>avgifter och skatt </translation>
    </message>
</context>
<context>
    <name>vantory::ErrorView</name>
    <message>
        <source>Page not found</source>
        <translation>Sidan finns inte</translation>
    </message>
    <message>
        <source>Go to the main window</source>
        <translation>Till huvudfönstret</translation>
    </message>
</context>
<context>
    <name>vantory::StatusPill</name>
    <message>
        <source>Priced daily</source>
        <translation>Prissätts dagligen</translation>
    </message>
    <message>
        <source>Closed · opens %1</source>
        <translation>Stängd · öppnar %1</translation>
    </message>
    <message>
        <source>Closed</source>
        <translation>Stängd</translation>
    </message>
    <message>
        <source>Open · closes %1</source>
        <translation>Öppen · stänger %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öppen</translation>
    </message>
</context>
</TS>
