<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::LogTradeViewModel</name>
    <message>
        <source>The trade wasn&apos;t saved: %1</source>
        <translation>Affären sparades inte: %1</translation>
    </message>
    <message>
        <source>The trade wasn&apos;t deleted: %1</source>
        <translation>Affären togs inte bort: %1</translation>
    </message>
    <message>
        <source>the database file is read-only.</source>
        <translation>databasfilen är skrivskyddad.</translation>
    </message>
    <message>
        <source>the disk is full.</source>
        <translation>disken är full.</translation>
    </message>
    <message>
        <source>another program is using the database. Try again.</source>
        <translation>ett annat program använder databasen. Försök igen.</translation>
    </message>
    <message>
        <source>the database could not be written to (%1).</source>
        <translation>det gick inte att skriva till databasen (%1).</translation>
    </message>
    <message>
        <source>something went wrong (%1).</source>
        <translation>något gick fel (%1).</translation>
    </message>
    <message>
        <source>Quote service out of reach: known stocks only, or a full ticker like VOLV-B.ST.</source>
        <translation>Kurstjänsten går inte att nå: bara kända aktier, eller en hel ticker som VOLV-B.ST.</translation>
    </message>
    <message>
        <source>Pick a stock first.</source>
        <translation>Välj en aktie först.</translation>
    </message>
    <message>
        <source>Enter a number of shares above 0.</source>
        <translation>Ange ett antal över 0.</translation>
    </message>
    <message>
        <source>Enter a price above 0.</source>
        <translation>Ange en kurs över 0.</translation>
    </message>
    <message>
        <source>You own %1. You can't sell more than that.</source>
        <translation>Du äger %1. Du kan inte sälja fler än så.</translation>
    </message>
    <message>
        <source>That would leave a later sell selling shares you no longer hold. Change that sell first.</source>
        <translation>Då skulle en senare försäljning sälja aktier du inte längre äger. Ändra den försäljningen först.</translation>
    </message>
    <message>
        <source>This trade can't be saved: %1</source>
        <translation>Affären kan inte sparas: %1</translation>
    </message>
</context>
<context>
    <name>vantory::PcTradePanel</name>
    <message>
        <source>Log a trade</source>
        <translation>Logga en affär</translation>
    </message>
    <message>
        <source>Company / ticker</source>
        <translation>Bolag / ticker</translation>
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
        <source>Date &amp; time</source>
        <translation>Datum &amp; tid</translation>
    </message>
    <message>
        <source>e.g. Tesla or TSLA</source>
        <translation>t.ex. Tesla eller TSLA</translation>
    </message>
    <message>
        <source>Add trade</source>
        <translation>Lägg till affär</translation>
    </message>
    <message>
        <source>qty</source>
        <translation>antal</translation>
    </message>
    <message>
        <source>Sell</source>
        <translation>Sälj</translation>
    </message>
    <message>
        <source>Your holdings</source>
        <translation>Dina innehav</translation>
    </message>
    <message>
        <source>If we're not already tracking this stock, we'll start automatically.</source>
        <translation>Om vi inte redan bevakar aktien börjar vi göra det automatiskt.</translation>
    </message>
    <message>
        <source>%1 sh @ avg %2</source>
        <translation>%1 st @ snitt %2</translation>
    </message>
    <message>
        <source>%1  now %2</source>
        <translation>%1  nu %2</translation>
    </message>
</context>
<context>
    <name>vantory::LogTradeSheet</name>
    <message>
        <source>Searching…</source>
        <translation>Söker…</translation>
    </message>
    <message>
        <source>Edit trade</source>
        <translation>Redigera affär</translation>
    </message>
    <message>
        <source>Log a trade</source>
        <translation>Logga en affär</translation>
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
        <source>Stock</source>
        <translation>Aktie</translation>
    </message>
    <message>
        <source>Search by name or ticker</source>
        <translation>Sök på namn eller ticker</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Inga träffar</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Byt</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation>Antal</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Kurs</translation>
    </message>
    <message>
        <source>No price yet</source>
        <translation>Inget pris än</translation>
    </message>
    <message>
        <source>Market price</source>
        <translation>Marknadspris</translation>
    </message>
    <message>
        <source>Price I paid</source>
        <translation>Priset jag betalade</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Broker</source>
        <translation>Mäklare</translation>
    </message>
    <message>
        <source>optional</source>
        <translation>valfritt</translation>
    </message>
    <message>
        <source>Save trade</source>
        <translation>Spara affär</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>Spara ändringar</translation>
    </message>
    <message>
        <source>Delete trade</source>
        <translation>Ta bort affär</translation>
    </message>
    <message>
        <source>Trade saved</source>
        <translation>Affären har sparats</translation>
    </message>
    <message>
        <source>Delete this trade?</source>
        <translation>Ta bort affären?</translation>
    </message>
    <message>
        <source>Your position, average cost and gains are worked out again without it.</source>
        <translation>Ditt innehav, din snittkurs och dina vinster räknas om utan den.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Ta bort</translation>
    </message>
    <message>
        <source>Trade deleted</source>
        <translation>Affären har tagits bort</translation>
    </message>
    <message>
        <source>Can't delete this trade</source>
        <translation>Affären kan inte tas bort</translation>
    </message>
    <message>
        <source>A later sell needs its shares. Delete or change that sell first.</source>
        <translation>En senare försäljning behöver aktierna. Ta bort eller ändra den försäljningen först.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
