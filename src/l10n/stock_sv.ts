<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::PriceChart</name>
    <message>
        <source> price, </source>
        <translation> pris, </translation>
    </message>
    <message>
        <source>B</source>
        <comment>a buy on the price chart</comment>
        <translation>K</translation>
    </message>
    <message>
        <source>S</source>
        <comment>a sale on the price chart</comment>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>vantory::Range52Bar</name>
    <message>
        <source>52-week range</source>
        <translation>52-veckorsintervall</translation>
    </message>
    <message>
        <source> from the high</source>
        <translation> från toppen</translation>
    </message>
</context>
<context>
    <name>vantory::ReportSections</name>
    <message>
        <source>Bought</source>
        <translation>Köpte</translation>
    </message>
    <message>
        <source>Sold</source>
        <translation>Sålde</translation>
    </message>
    <message>
        <source>Market cap</source>
        <translation>Börsvärde</translation>
    </message>
    <message>
        <source>P/E (trailing)</source>
        <translation>P/E (historiskt)</translation>
    </message>
    <message>
        <source>P/E (forward)</source>
        <translation>P/E (framåtblickande)</translation>
    </message>
    <message>
        <source>PEG</source>
        <translation>PEG</translation>
    </message>
    <message>
        <source>P/B</source>
        <translation>P/B</translation>
    </message>
    <message>
        <source>EV/EBITDA</source>
        <translation>EV/EBITDA</translation>
    </message>
    <message>
        <source>EPS (12 months)</source>
        <translation>Vinst per aktie (12 mån)</translation>
    </message>
    <message>
        <source>Shares outstanding</source>
        <translation>Utestående aktier</translation>
    </message>
    <message>
        <source>Dividend yield</source>
        <translation>Direktavkastning</translation>
    </message>
    <message>
        <source>Payout ratio</source>
        <translation>Utdelningsandel</translation>
    </message>
    <message>
        <source>Beta</source>
        <translation>Beta</translation>
    </message>
    <message>
        <source>Valuation &amp; fundamentals</source>
        <translation>Värdering och nyckeltal</translation>
    </message>
    <message>
        <source>Revenue</source>
        <translation>Omsättning</translation>
    </message>
    <message>
        <source>Revenue growth</source>
        <translation>Omsättningstillväxt</translation>
    </message>
    <message>
        <source>Gross margin</source>
        <translation>Bruttomarginal</translation>
    </message>
    <message>
        <source>Operating margin</source>
        <translation>Rörelsemarginal</translation>
    </message>
    <message>
        <source>Profit margin</source>
        <translation>Vinstmarginal</translation>
    </message>
    <message>
        <source>Return on equity</source>
        <translation>Avkastning på eget kapital</translation>
    </message>
    <message>
        <source>Debt/equity</source>
        <translation>Skuldsättningsgrad</translation>
    </message>
    <message>
        <source>Free cash flow</source>
        <translation>Fritt kassaflöde</translation>
    </message>
    <message>
        <source>Financials</source>
        <translation>Finansiella siffror</translation>
    </message>
    <message>
        <source>Next earnings</source>
        <translation>Nästa rapport</translation>
    </message>
    <message>
        <source>Ex-dividend date</source>
        <translation>X-dag för utdelning</translation>
    </message>
    <message>
        <source>Dates</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Sector</source>
        <translation>Sektor</translation>
    </message>
    <message>
        <source>Industry</source>
        <translation>Bransch</translation>
    </message>
    <message>
        <source>Headquarters</source>
        <translation>Huvudkontor</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Anställda</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Webbplats</translation>
    </message>
    <message>
        <source>About the company</source>
        <translation>Om bolaget</translation>
    </message>
    <message>
        <source>Leadership</source>
        <translation>Ledning</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Befattning</translation>
    </message>
    <message>
        <source>Held by insiders</source>
        <translation>Ägs av insiders</translation>
    </message>
    <message>
        <source>Held by institutions</source>
        <translation>Ägs av institutioner</translation>
    </message>
    <message>
        <source>Ownership</source>
        <translation>Ägande</translation>
    </message>
    <message>
        <source>Holder</source>
        <translation>Ägare</translation>
    </message>
    <message>
        <source>Held</source>
        <translation>Andel</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation>Aktier</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Top institutions</source>
        <translation>Största institutionerna</translation>
    </message>
    <message>
        <source>Top funds</source>
        <translation>Största fonderna</translation>
    </message>
    <message>
        <source>Who</source>
        <translation>Vem</translation>
    </message>
    <message>
        <source>Trade</source>
        <translation>Affär</translation>
    </message>
    <message>
        <source>Insider activity</source>
        <translation>Insynshandel</translation>
    </message>
</context>
<context>
    <name>vantory::StockScreen</name>
    <message>
        <source>Stock</source>
        <translation>Aktie</translation>
    </message>
    <message>
        <source>Fund</source>
        <translation>Fond</translation>
    </message>
    <message>
        <source>Commodity</source>
        <translation>Råvara</translation>
    </message>
    <message>
        <source>Future</source>
        <translation>Terminskontrakt</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Valuta</translation>
    </message>
    <message>
        <source>Favourite</source>
        <translation>Favorit</translation>
    </message>
    <message>
        <source>The star could not be saved: %1</source>
        <translation>Stjärnan kunde inte sparas: %1</translation>
    </message>
    <message>
        <source>News</source>
        <translation>Nyheter</translation>
    </message>
    <message>
        <source>This stock isn&apos;t available.</source>
        <translation>Den här aktien är inte tillgänglig.</translation>
    </message>
    <message>
        <source>today</source>
        <translation>i dag</translation>
    </message>
    <message>
        <source>at the latest price</source>
        <translation>till senaste kurs</translation>
    </message>
    <message>
        <source>at the last close</source>
        <translation>vid senaste stängning</translation>
    </message>
    <message>
        <source>Prices as of %1; couldn&apos;t update</source>
        <translation>Kurser från %1; kunde inte uppdatera</translation>
    </message>
    <message>
        <source>Your position</source>
        <translation>Ditt innehav</translation>
    </message>
    <message>
        <source>%1 sh</source>
        <translation>%1 st</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Värde</translation>
    </message>
    <message>
        <source>Avg cost</source>
        <translation>Snittkurs</translation>
    </message>
    <message>
        <source>If sold now</source>
        <translation>Om du säljer nu</translation>
    </message>
    <message>
        <source>Couldn&apos;t load the price history.</source>
        <translation>Kurshistoriken kunde inte hämtas.</translation>
    </message>
    <message>
        <source>over all time</source>
        <translation>sedan start</translation>
    </message>
    <message>
        <source>over %1</source>
        <translation>över %1</translation>
    </message>
    <message>
        <source>your buys</source>
        <translation>dina köp</translation>
    </message>
    <message>
        <source>your sells</source>
        <translation>dina försäljningar</translation>
    </message>
    <message>
        <source>drag the chart to read any day</source>
        <translation>dra i grafen för att läsa av en dag</translation>
    </message>
    <message>
        <source>Log trade</source>
        <translation>Logga affär</translation>
    </message>
    <message>
        <source>Alert or reminder</source>
        <translation>Larm eller påminnelse</translation>
    </message>
    <message>
        <source>In watchlist</source>
        <translation>På bevakningslistan</translation>
    </message>
    <message>
        <source>Add to watchlist</source>
        <translation>Lägg till i bevakningslistan</translation>
    </message>
    <message>
        <source>Could not add to the watchlist: %1</source>
        <translation>Kunde inte lägga till i bevakningslistan: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öppning</translation>
    </message>
    <message>
        <source>Last open</source>
        <translation>Senaste öppning</translation>
    </message>
    <message>
        <source>Prev close</source>
        <translation>Föregående stängning</translation>
    </message>
    <message>
        <source>Close before</source>
        <translation>Stängning innan</translation>
    </message>
    <message>
        <source>Day low</source>
        <translation>Dagens lägsta</translation>
    </message>
    <message>
        <source>Last day low</source>
        <translation>Senaste dagens lägsta</translation>
    </message>
    <message>
        <source>Day high</source>
        <translation>Dagens högsta</translation>
    </message>
    <message>
        <source>Last day high</source>
        <translation>Senaste dagens högsta</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volym</translation>
    </message>
    <message>
        <source>Last volume</source>
        <translation>Senaste volym</translation>
    </message>
    <message>
        <source>Avg volume</source>
        <translation>Snittvolym</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>I dag</translation>
    </message>
    <message>
        <source>Latest price</source>
        <translation>Senaste kurs</translation>
    </message>
    <message>
        <source>Last session</source>
        <translation>Senaste handelsdag</translation>
    </message>
    <message>
        <source>Market cap</source>
        <translation>Börsvärde</translation>
    </message>
    <message>
        <source>P/E</source>
        <translation>P/E</translation>
    </message>
    <message>
        <source>EPS</source>
        <translation>Vinst per aktie</translation>
    </message>
    <message>
        <source>Dividend yield</source>
        <translation>Direktavkastning</translation>
    </message>
    <message>
        <source>Beta</source>
        <translation>Beta</translation>
    </message>
    <message>
        <source>Sector</source>
        <translation>Sektor</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategori</translation>
    </message>
    <message>
        <source>Yearly fee</source>
        <translation>Årsavgift</translation>
    </message>
    <message>
        <source>Risk</source>
        <translation>Risk</translation>
    </message>
    <message>
        <source>Contract</source>
        <translation>Kontrakt</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Enhet</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Översikt</translation>
    </message>
    <message>
        <source>Industry</source>
        <translation>Bransch</translation>
    </message>
    <message>
        <source>Headquarters</source>
        <translation>Huvudkontor</translation>
    </message>
    <message>
        <source>Employees</source>
        <translation>Anställda</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Webbplats</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Market</source>
        <translation>Marknad</translation>
    </message>
    <message>
        <source>Quoted in</source>
        <translation>Noteras i</translation>
    </message>
    <message>
        <source>Couldn&apos;t open the link.</source>
        <translation>Länken kunde inte öppnas.</translation>
    </message>
</context>
<context>
    <name>vantory::StockViewModel</name>
    <message>
        <source>1D</source>
        <translation>1D</translation>
    </message>
    <message>
        <source>1W</source>
        <translation>1V</translation>
    </message>
    <message>
        <source>1M</source>
        <translation>1M</translation>
    </message>
    <message>
        <source>3M</source>
        <translation>3M</translation>
    </message>
    <message>
        <source>1Y</source>
        <translation>1Å</translation>
    </message>
    <message>
        <source>5Y</source>
        <translation>5Å</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
</context>
</TS>
