<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::PcStatsPanel</name>
    <message>
        <source>Stats</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Your returns, realized gains and best and worst trades show here once you&apos;ve logged some trades.</source>
        <translation>Din avkastning, dina realiserade vinster och dina bästa och sämsta affärer visas här när du har loggat några affärer.</translation>
    </message>
    <message>
        <source>Portfolio value</source>
        <translation>Portföljvärde</translation>
    </message>
    <message>
        <source>Gain excludes money you put in or took out during the period.</source>
        <translation>Vinsten räknar inte med pengar du satt in eller tagit ut under perioden.</translation>
    </message>
    <message>
        <source>1M</source>
        <translation>1M</translation>
    </message>
    <message>
        <source>6M</source>
        <translation>6M</translation>
    </message>
    <message>
        <source>YTD</source>
        <translation>I år</translation>
    </message>
    <message>
        <source>1Y</source>
        <translation>1Å</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Allt</translation>
    </message>
    <message>
        <source>over %1</source>
        <translation>under %1</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Hämtar…</translation>
    </message>
    <message>
        <source>Loading price history…</source>
        <translation>Hämtar kurshistorik…</translation>
    </message>
    <message>
        <source>No price history for %1 could be fetched.</source>
        <translation>Ingen kurshistorik för %1 kunde hämtas.</translation>
    </message>
    <message>
        <source>Not enough price history for this period.</source>
        <translation>För lite kurshistorik för perioden.</translation>
    </message>
    <message>
        <source>Total return</source>
        <translation>Total avkastning</translation>
    </message>
    <message>
        <source>Realized this year</source>
        <translation>Realiserat i år</translation>
    </message>
    <message>
        <source>Win rate</source>
        <translation>Vinstandel</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 av %2</translation>
    </message>
    <message>
        <source>Fees &amp; tax</source>
        <translation>Avgifter och skatt</translation>
    </message>
    <message>
        <source>Best position</source>
        <translation>Bästa innehav</translation>
    </message>
    <message>
        <source>Worst position</source>
        <translation>Sämsta innehav</translation>
    </message>
    <message>
        <source>Realized per month</source>
        <translation>Realiserat per månad</translation>
    </message>
</context>
</TS>
