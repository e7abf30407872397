<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::PortfolioDetailScreen</name>
    <message>
        <source>Portfolio detail</source>
        <translation>Portföljdetaljer</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Översikt</translation>
    </message>
    <message>
        <source>Fees &amp; tax</source>
        <translation>Avgifter &amp; skatt</translation>
    </message>
    <message>
        <source>Portfolios</source>
        <translation>Portföljer</translation>
    </message>
</context>
<context>
    <name>vantory::OverviewTab</name>
    <message>
        <source>Nothing here yet. Your pies, gains and positions appear after your first trade.</source>
        <translation>Inget här än. Dina diagram, vinster och innehav visas efter din första affär.</translation>
    </message>
    <message>
        <source>Current value</source>
        <translation>Nuvarande värde</translation>
    </message>
    <message>
        <source>value</source>
        <translation>värde</translation>
    </message>
    <message>
        <source>Bought value</source>
        <translation>Köpvärde</translation>
    </message>
    <message>
        <source>cost</source>
        <translation>kostnad</translation>
    </message>
    <message>
        <source>Unrealized</source>
        <translation>Orealiserat</translation>
    </message>
    <message>
        <source>Realized</source>
        <translation>Realiserat</translation>
    </message>
    <message>
        <source>Fees &amp; tax (deducted)</source>
        <translation>Avgifter &amp; skatt (avdragna)</translation>
    </message>
    <message>
        <source>Currencies</source>
        <translation>Valutor</translation>
    </message>
    <message>
        <source>Gain after tax</source>
        <translation>Vinst efter skatt</translation>
    </message>
    <message>
        <source>Taxes</source>
        <translation>Skatter</translation>
    </message>
    <message>
        <source>Positions</source>
        <translation>Innehav</translation>
    </message>
</context>
<context>
    <name>vantory::FeesTab</name>
    <message>
        <source>Deductions are taken off the value shown; your gains are always shown before them. Before is for costs like brokerage fees, After for other costs. Tax is set below, as a percent of your gain.</source>
        <translation>Avdragen dras från det visade värdet; dina vinster visas alltid före dem. Före är för kostnader som courtage, Efter för andra kostnader. Skatten anges nedan, som en procentsats av din vinst.</translation>
    </message>
    <message>
        <source>Deductions</source>
        <translation>Avdrag</translation>
    </message>
    <message>
        <source>Per stock</source>
        <translation>Per aktie</translation>
    </message>
    <message>
        <source>Whole portfolio</source>
        <translation>Hela portföljen</translation>
    </message>
    <message>
        <source>Log a trade first; fees and tax are set per stock or for the whole portfolio.</source>
        <translation>Logga en affär först; avgifter och skatt anges per aktie eller för hela portföljen.</translation>
    </message>
    <message>
        <source>Taxes</source>
        <translation>Skatter</translation>
    </message>
    <message>
        <source>Taken from the gain only, never from a loss. Applies to the whole portfolio.</source>
        <translation>Tas bara från vinsten, aldrig från en förlust. Gäller hela portföljen.</translation>
    </message>
    <message>
        <source>Tax on gain (%)</source>
        <translation>Skatt på vinst (%)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Spara</translation>
    </message>
</context>
<context>
    <name>vantory::PoolEditor</name>
    <message>
        <source>Before deduction</source>
        <translation>Före avdrag</translation>
    </message>
    <message>
        <source>After deduction</source>
        <translation>Efter avdrag</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Lägg till</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Ta bort</translation>
    </message>
</context>
<context>
    <name>vantory::PortfoliosTab</name>
    <message>
        <source>Portfolio name</source>
        <translation>Portföljnamn</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Spara</translation>
    </message>
    <message>
        <source>New portfolio</source>
        <translation>Ny portfölj</translation>
    </message>
    <message>
        <source>Move holdings</source>
        <translation>Flytta innehav</translation>
    </message>
    <message>
        <source>Portfolio actions</source>
        <translation>Portföljåtgärder</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Byt namn</translation>
    </message>
    <message>
        <source>Delete portfolio</source>
        <translation>Ta bort portfölj</translation>
    </message>
    <message>
        <source>You need at least one portfolio.</source>
        <translation>Du behöver minst en portfölj.</translation>
    </message>
    <message>
        <source>Rename portfolio</source>
        <translation>Byt namn på portfölj</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>Ta bort %1?</translation>
    </message>
    <message>
        <source>Its trades are hidden with it. You can&apos;t undo this here.</source>
        <translation>Dess affärer döljs med den. Det går inte att ångra här.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Ta bort</translation>
    </message>
</context>
<context>
    <name>vantory::MoveSheet</name>
    <message>
        <source>Move holdings</source>
        <translation>Flytta innehav</translation>
    </message>
    <message>
        <source>Their whole trade history moves with them.</source>
        <translation>Hela deras affärshistorik flyttas med dem.</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>Flytta till</translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation>Flytta %1</translation>
    </message>
</context>
<context>
    <name>vantory::PortfolioDetailViewModel</name>
    <message>
        <source>Couldn&apos;t save: %1</source>
        <translation>Kunde inte spara: %1</translation>
    </message>
    <message>
        <source>Create a portfolio first.</source>
        <translation>Skapa en portfölj först.</translation>
    </message>
    <message>
        <source>avg %1 · last %2</source>
        <translation>snitt %1 · senast %2</translation>
    </message>
    <message>
        <source>One set for the whole portfolio</source>
        <translation>En uppsättning för hela portföljen</translation>
    </message>
    <message>
        <source>Log a trade first; fees and tax are set per stock or for the whole portfolio.</source>
        <translation>Logga en affär först; avgifter och skatt anges per aktie eller för hela portföljen.</translation>
    </message>
    <message>
        <source>Enter a percent from 0 to 100</source>
        <translation>Ange en procentsats från 0 till 100</translation>
    </message>
    <message>
        <source>Tax set to %1 %</source>
        <translation>Skatten satt till %1 %</translation>
    </message>
    <message>
        <source>Tax on today&apos;s gain: %1</source>
        <translation>Skatt på dagens vinst: %1</translation>
    </message>
    <message>
        <source>1 holding</source>
        <translation>1 innehav</translation>
    </message>
    <message>
        <source>%1 holdings</source>
        <translation>%1 innehav</translation>
    </message>
    <message>
        <source>You need at least one portfolio.</source>
        <translation>Du behöver minst en portfölj.</translation>
    </message>
    <message>
        <source>%1 sh</source>
        <translation>%1 st</translation>
    </message>
    <message>
        <source>Moved %1 to %2</source>
        <translation>Flyttade %1 till %2</translation>
    </message>
    <message>
        <source>Couldn&apos;t move: %1</source>
        <translation>Kunde inte flytta: %1</translation>
    </message>
</context>
</TS>
