<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::WatchlistViewModel</name>
    <message>
        <source>Crude oil (WTI)</source>
        <translation>Råolja (WTI)</translation>
    </message>
    <message>
        <source>Brent crude</source>
        <translation>Brentolja</translation>
    </message>
    <message>
        <source>Natural gas</source>
        <translation>Naturgas</translation>
    </message>
    <message>
        <source>Heating oil</source>
        <translation>Eldningsolja</translation>
    </message>
    <message>
        <source>Gold</source>
        <translation>Guld</translation>
    </message>
    <message>
        <source>Silver</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>Copper</source>
        <translation>Koppar</translation>
    </message>
    <message>
        <source>Platinum</source>
        <translation>Platina</translation>
    </message>
    <message>
        <source>Wheat</source>
        <translation>Vete</translation>
    </message>
    <message>
        <source>Corn</source>
        <translation>Majs</translation>
    </message>
    <message>
        <source>Coffee</source>
        <translation>Kaffe</translation>
    </message>
    <message>
        <source>Indices</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Commodities</source>
        <translation>Råvaror</translation>
    </message>
    <message>
        <source>%1 min ago</source>
        <translation>%1 min sedan</translation>
    </message>
    <message>
        <source>%1 h ago</source>
        <translation>%1 tim sedan</translation>
    </message>
    <message>
        <source>%1 d ago</source>
        <translation>%1 d sedan</translation>
    </message>
</context>
<context>
    <name>vantory::PcTrackedPanel</name>
    <message>
        <source>The star could not be saved: %1</source>
        <translation>Stjärnan kunde inte sparas: %1</translation>
    </message>
    <message>
        <source>Could not start tracking: %1</source>
        <translation>Kunde inte börja bevaka: %1</translation>
    </message>
    <message>
        <source>Tracked universe</source>
        <translation>Bevakade aktier</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Uppdatera</translation>
    </message>
    <message>
        <source>Add stock or list</source>
        <translation>Lägg till aktie eller lista</translation>
    </message>
    <message>
        <source>Watching</source>
        <translation>Bevakar</translation>
    </message>
    <message>
        <source>Alerts &amp; reminders</source>
        <translation>Larm och påminnelser</translation>
    </message>
    <message>
        <source>Market</source>
        <translation>Marknad</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alla</translation>
    </message>
    <message>
        <source>Stocks</source>
        <translation>Aktier</translation>
    </message>
    <message>
        <source>Funds</source>
        <translation>Fonder</translation>
    </message>
    <message>
        <source>Commodities</source>
        <translation>Råvaror</translation>
    </message>
    <message>
        <source>Futures</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Indices</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Currencies</source>
        <translation>Valutor</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Idag</translation>
    </message>
    <message>
        <source>Day range</source>
        <translation>Dagens spann</translation>
    </message>
    <message>
        <source>52-week range</source>
        <translation>52-veckors spann</translation>
    </message>
    <message>
        <source>Your holding</source>
        <translation>Ditt innehav</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Bevaka</translation>
    </message>
    <message>
        <source>Open full report ↗</source>
        <translation>Öppna hela rapporten ↗</translation>
    </message>
    <message>
        <source>Search a tracked stock…</source>
        <translation>Sök en bevakad aktie…</translation>
    </message>
    <message>
        <source>Click for a quick look, double-click for the full report.</source>
        <translation>Klicka för en snabbtitt, dubbelklicka för hela rapporten.</translation>
    </message>
    <message>
        <source>Nothing tracked yet: click + to add stocks or a whole list.</source>
        <translation>Inget bevakas ännu: klicka på + för att lägga till aktier eller en hel lista.</translation>
    </message>
    <message>
        <source>No tracked stock matches.</source>
        <translation>Ingen bevakad aktie passar.</translation>
    </message>
    <message>
        <source>Not tracked yet</source>
        <translation>Bevakas inte ännu</translation>
    </message>
    <message>
        <source>Prices can't be fetched right now; they show again when the quote service answers.</source>
        <translation>Kurserna kan inte hämtas just nu; de visas igen när kurstjänsten svarar.</translation>
    </message>
    <message>
        <source>Couldn't start tracking the stocks you own: %1</source>
        <translation>Kunde inte börja bevaka aktierna du äger: %1</translation>
    </message>
    <message>
        <source>Price alerts and reminders are set from a stock's page and listed under Alerts on the left.</source>
        <translation>Kurslarm och påminnelser ställs in från en akties sida och listas under Larm till vänster.</translation>
    </message>
    <message>
        <source>1 ticker</source>
        <translation>1 aktie</translation>
    </message>
    <message>
        <source>%1 tickers</source>
        <translation>%1 aktier</translation>
    </message>
    <message>
        <source>Price unavailable</source>
        <translation>Kurs saknas</translation>
    </message>
    <message>
        <source>No price yet</source>
        <translation>Ingen kurs ännu</translation>
    </message>
</context>
<context>
    <name>vantory::MarketTab</name>
    <message>
        <source>OMXS30</source>
        <translation>OMXS30</translation>
    </message>
    <message>
        <source>S&amp;P fut.</source>
        <translation>S&amp;P-termin</translation>
    </message>
    <message>
        <source>Gold</source>
        <translation>Guld</translation>
    </message>
    <message>
        <source>Market news</source>
        <translation>Marknadsnyheter</translation>
    </message>
    <message>
        <source>Top market and business headlines. News about your own stocks is on Home.</source>
        <translation>De viktigaste marknads- och affärsnyheterna. Nyheter om dina egna aktier finns på Hem.</translation>
    </message>
    <message>
        <source>No market news right now.</source>
        <translation>Inga marknadsnyheter just nu.</translation>
    </message>
</context>
<context>
    <name>vantory::AddStockSheet</name>
    <message>
        <source>Added %1 to your watchlist</source>
        <translation>La till %1 i din bevakningslista</translation>
    </message>
    <message>
        <source>Add stock or list</source>
        <translation>Lägg till aktie eller lista</translation>
    </message>
    <message>
        <source>Search anything, or add from a ready-made list.</source>
        <translation>Sök vad som helst, eller lägg till från en färdig lista.</translation>
    </message>
    <message>
        <source>Search stocks, funds, oil, futures…</source>
        <translation>Sök aktier, fonder, olja, terminer…</translation>
    </message>
    <message>
        <source>Could not add: %1</source>
        <translation>Kunde inte lägga till: %1</translation>
    </message>
    <message>
        <source>%1 to pick from</source>
        <translation>%1 att välja bland</translation>
    </message>
</context>
<context>
    <name>vantory::PickSheet</name>
    <message>
        <source>All are picked. Untick what you don't want.</source>
        <translation>Alla är valda. Avmarkera det du inte vill ha.</translation>
    </message>
    <message>
        <source>watching</source>
        <translation>bevakas</translation>
    </message>
    <message>
        <source>%1 of %2 selected</source>
        <translation>%1 av %2 valda</translation>
    </message>
    <message>
        <source>Unselect all</source>
        <translation>Avmarkera alla</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Markera alla</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Lägg till</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>Lägg till %1</translation>
    </message>
    <message>
        <source>Could not add: %1</source>
        <translation>Kunde inte lägga till: %1</translation>
    </message>
</context>
</TS>
