<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::DesktopTradeLog</name>
    <message>
        <source>Trade log</source>
        <translation>Affärslogg</translation>
    </message>
    <message>
        <source>Nothing here yet. Your pies, gains and positions appear after your first trade.</source>
        <translation>Inget här ännu. Dina diagram, vinster och innehav visas efter din första affär.</translation>
    </message>
</context>
<context>
    <name>vantory::PcPositionsPanel</name>
    <message>
        <source>Trade log</source>
        <translation>Affärslogg</translation>
    </message>
</context>
<context>
    <name>vantory::TradeBox</name>
    <message>
        <source>Edit</source>
        <translation>Redigera</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Ta bort</translation>
    </message>
</context>
<context>
    <name>vantory::TradeLogScreen</name>
    <message>
        <source>Trades</source>
        <translation>Affärer</translation>
    </message>
    <message>
        <source>Total bought</source>
        <translation>Totalt köpt</translation>
    </message>
    <message>
        <source>Total sold</source>
        <translation>Totalt sålt</translation>
    </message>
    <message>
        <source>Realized</source>
        <translation>Realiserat</translation>
    </message>
    <message>
        <source>Position now</source>
        <translation>Innehav nu</translation>
    </message>
    <message>
        <source>Avg cost now</source>
        <translation>Snittkurs nu</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alla</translation>
    </message>
    <message>
        <source>Buys</source>
        <translation>Köp</translation>
    </message>
    <message>
        <source>Sells</source>
        <translation>Sälj</translation>
    </message>
    <message>
        <source>Couldn&apos;t delete the trade: %1</source>
        <translation>Affären kunde inte tas bort: %1</translation>
    </message>
</context>
<context>
    <name>vantory::TradeLogViewModel</name>
    <message>
        <source>%1 trade log</source>
        <translation>Affärslogg %1</translation>
    </message>
    <message>
        <source>1 trade</source>
        <translation>1 affär</translation>
    </message>
    <message>
        <source>%1 trades</source>
        <translation>%1 affärer</translation>
    </message>
    <message>
        <source>bought %1</source>
        <translation>köpt %1</translation>
    </message>
    <message>
        <source>sold %1</source>
        <translation>sålt %1</translation>
    </message>
    <message>
        <source>realized %1</source>
        <translation>realiserat %1</translation>
    </message>
    <message>
        <source>Buy</source>
        <translation>Köp</translation>
    </message>
    <message>
        <source>Sell</source>
        <translation>Sälj</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation>Antal</translation>
    </message>
    <message>
        <source>Price paid</source>
        <translation>Betalt pris</translation>
    </message>
    <message>
        <source>Trade total</source>
        <translation>Affärens summa</translation>
    </message>
    <message>
        <source>Position after</source>
        <translation>Innehav efter</translation>
    </message>
    <message>
        <source>Avg cost after</source>
        <translation>Snittkurs efter</translation>
    </message>
    <message>
        <source>Since trade</source>
        <translation>Sedan affären</translation>
    </message>
    <message>
        <source>Cost basis after</source>
        <translation>Anskaffningsvärde efter</translation>
    </message>
    <message>
        <source>Worth now</source>
        <translation>Värt nu</translation>
    </message>
    <message>
        <source>Gain on these</source>
        <translation>Vinst på dessa</translation>
    </message>
    <message>
        <source>Sold at</source>
        <translation>Såld till</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Erhållet</translation>
    </message>
    <message>
        <source>Realized</source>
        <translation>Realiserat</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Avkastning</translation>
    </message>
    <message>
        <source>Avg cost at sale</source>
        <translation>Snittkurs vid försäljning</translation>
    </message>
    <message>
        <source>Since sale</source>
        <translation>Sedan försäljningen</translation>
    </message>
</context>
</TS>
