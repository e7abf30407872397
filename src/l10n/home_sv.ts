<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::PcPortfolioPanel</name>
    <message>
        <source>Portfolio</source>
        <translation>Portfölj</translation>
    </message>
    <message>
        <source>Manage portfolios</source>
        <translation>Hantera portföljer</translation>
    </message>
    <message>
        <source>More detail</source>
        <translation>Mer detaljer</translation>
    </message>
    <message>
        <source>Log a trade below to see your portfolio here.</source>
        <translation>Logga en affär nedan för att se din portfölj här.</translation>
    </message>
    <message>
        <source>total value</source>
        <translation>totalt värde</translation>
    </message>
    <message>
        <source>After deduction</source>
        <translation>Efter avdrag</translation>
    </message>
    <message>
        <source>Total gain/loss</source>
        <translation>Total vinst/förlust</translation>
    </message>
    <message>
        <source>Prices as of %1; couldn&apos;t update</source>
        <translation>Priser från %1; kunde inte uppdatera</translation>
    </message>
</context>
<context>
    <name>vantory::PcPositionsPanel</name>
    <message>
        <source>Your positions</source>
        <translation>Dina innehav</translation>
    </message>
    <message>
        <source>No holdings yet.</source>
        <translation>Inga innehav ännu.</translation>
    </message>
    <message>
        <source>Latest buy</source>
        <translation>Senaste köp</translation>
    </message>
    <message>
        <source>Avg buy</source>
        <translation>Snittpris</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuellt</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Vinst</translation>
    </message>
    <message>
        <source>7D change</source>
        <translation>7 d förändring</translation>
    </message>
</context>
<context>
    <name>vantory::WelcomeScreen</name>
    <message>
        <source>Welcome to Vantory</source>
        <translation>Välkommen till Vantory</translation>
    </message>
    <message>
        <source>Keep track of your trades and what they&apos;re worth. With an account your portfolios are backed up and synced to your other devices.</source>
        <translation>Håll koll på dina affärer och vad de är värda. Med ett konto säkerhetskopieras dina portföljer och synkas till dina andra enheter.</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Skapa konto</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Logga in</translation>
    </message>
    <message>
        <source>Continue without account</source>
        <translation>Fortsätt utan konto</translation>
    </message>
    <message>
        <source>Without an account everything stays on this computer only. You can create one later under Account.</source>
        <translation>Utan konto stannar allt bara på den här datorn. Du kan skapa ett senare under Konto.</translation>
    </message>
</context>
</TS>
