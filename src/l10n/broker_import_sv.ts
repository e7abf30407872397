<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::BrokerImportScreen</name>
    <message>
        <source>Import from broker</source>
        <translation>Importera från mäklare</translation>
    </message>
    <message>
        <source>Broker exports (*.csv *.txt *.tsv);;All files (*)</source>
        <translation>Mäklarexporter (*.csv *.txt *.tsv);;Alla filer (*)</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tillbaka</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
    <message>
        <source>Import another file</source>
        <translation>Importera en fil till</translation>
    </message>
    <message>
        <source>Choose a file…</source>
        <translation>Välj en fil…</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsätt</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Klar</translation>
    </message>
    <message>
        <source>Choose the file of transactions your broker exported (CSV or text). Exports from Avanza and Nordnet are recognised by their columns; for any other file you say what each column holds. Only buys and sells are imported, and a trade that is already in your log is never added twice.</source>
        <translation>Välj filen med transaktioner som din mäklare exporterade (CSV eller text). Exporter från Avanza och Nordnet känns igen på sina kolumner; för andra filer anger du vad varje kolumn innehåller. Bara köp och försäljningar importeras, och en affär som redan finns i din logg läggs aldrig till två gånger.</translation>
    </message>
    <message numerus="yes">
        <source>Import %n trade(s)</source>
        <translation>
            <numerusform>Importera %n affär</numerusform>
            <numerusform>Importera %n affärer</numerusform>
        </translation>
    </message>
    <message>
        <source>Where should the trades go? A portfolio that does not exist yet is created.</source>
        <translation>Vart ska affärerna? En portfölj som inte finns ännu skapas.</translation>
    </message>
    <message>
        <source>One portfolio</source>
        <translation>En portfölj</translation>
    </message>
    <message>
        <source>A portfolio per account</source>
        <translation>En portfölj per konto</translation>
    </message>
    <message>
        <source>Portfolio</source>
        <translation>Portfölj</translation>
    </message>
    <message>
        <source>Trades without an account go to</source>
        <translation>Affärer utan konto hamnar i</translation>
    </message>
    <message>
        <source>Give the portfolio a name.</source>
        <translation>Ge portföljen ett namn.</translation>
    </message>
    <message>
        <source>A new portfolio “%1” will be created.</source>
        <translation>En ny portfölj ”%1” skapas.</translation>
    </message>
    <message>
        <source>The trades are added to “%1”.</source>
        <translation>Affärerna läggs till i ”%1”.</translation>
    </message>
    <message numerus="yes">
        <source>%n trade(s)</source>
        <translation>
            <numerusform>%n affär</numerusform>
            <numerusform>%n affärer</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 → new portfolio “%1” · %2</source>
        <translation>%1 → ny portfölj ”%1” · %2</translation>
    </message>
    <message>
        <source>%1 → “%1” · %2</source>
        <translation>%1 → ”%1” · %2</translation>
    </message>
    <message numerus="yes">
        <source>%n trade(s) wait on instruments that are not confirmed and are not imported.</source>
        <translation>
            <numerusform>%n affär väntar på ett värdepapper som inte är bekräftat och importeras inte.</numerusform>
            <numerusform>%n affärer väntar på värdepapper som inte är bekräftade och importeras inte.</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading the file… %1 of %2 MB</source>
        <translation>Läser filen… %1 av %2 MB</translation>
    </message>
</context>
<context>
    <name>vantory::BrokerImportViewModel</name>
    <message>
        <source>The file could not be opened: %1</source>
        <translation>Filen gick inte att öppna: %1</translation>
    </message>
    <message>
        <source>The file could not be read: %1</source>
        <translation>Filen gick inte att läsa: %1</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Filen är tom.</translation>
    </message>
    <message>
        <source>The file has a header row but no rows below it.</source>
        <translation>Filen har en rubrikrad men inga rader under den.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fil</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Kolumner</translation>
    </message>
    <message>
        <source>Instruments</source>
        <translation>Värdepapper</translation>
    </message>
    <message>
        <source>Portfolio</source>
        <translation>Portfölj</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Sammanfattning</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Buy or sell</source>
        <translation>Köp eller sälj</translation>
    </message>
    <message>
        <source>Quantity (− for a sale)</source>
        <translation>Antal (− för en försäljning)</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Antal</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Kurs</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Valuta</translation>
    </message>
    <message>
        <source>Fee</source>
        <translation>Courtage</translation>
    </message>
    <message>
        <source>ISIN</source>
        <translation>ISIN</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Transaction type</source>
        <translation>Transaktionstyp</translation>
    </message>
    <message>
        <source>Row id</source>
        <translation>Rad-id</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Belopp</translation>
    </message>
    <message>
        <source>Choose a column for: %1</source>
        <translation>Välj en kolumn för: %1</translation>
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
        <source>Skipped: %1</source>
        <translation>Hoppas över: %1</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation>Importerad</translation>
    </message>
    <message>
        <source>The trades were not saved: %1</source>
        <translation>Affärerna sparades inte: %1</translation>
    </message>
    <message>
        <source>%1 added · %2 already here</source>
        <translation>%1 tillagda · %2 fanns redan</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>(no type)</source>
        <translation>(ingen typ)</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n line(s): %2)</source>
        <translation>
            <numerusform>%1 (%n rad: %2)</numerusform>
            <numerusform>%1 (%n rader: %2)</numerusform>
        </translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Rad %1: %2</translation>
    </message>
</context>
<context>
    <name>vantory::ColumnMappingView</name>
    <message>
        <source>This is an export from %1: its columns are known. Check the first rows below.</source>
        <translation>Det här är en export från %1: dess kolumner är kända. Kontrollera de första raderna nedan.</translation>
    </message>
    <message>
        <source>You have imported a file with these columns before; your choices are filled in.</source>
        <translation>Du har importerat en fil med de här kolumnerna förut; dina val är ifyllda.</translation>
    </message>
    <message>
        <source>This looks like an export from %1, but some of its columns are not the ones we know. Say what each column holds.</source>
        <translation>Det här ser ut som en export från %1, men några av kolumnerna är inte de vi känner till. Ange vad varje kolumn innehåller.</translation>
    </message>
    <message>
        <source>Say what each column of the file holds. Columns you leave as “Not read” are ignored.</source>
        <translation>Ange vad varje kolumn i filen innehåller. Kolumner som står på ”Läses inte” bortses från.</translation>
    </message>
    <message>
        <source>Change columns</source>
        <translation>Ändra kolumner</translation>
    </message>
    <message>
        <source>Columns of the file</source>
        <translation>Filens kolumner</translation>
    </message>
    <message>
        <source>The first rows as they will be read</source>
        <translation>De första raderna så som de kommer att läsas</translation>
    </message>
    <message>
        <source>Column in the file</source>
        <translation>Kolumn i filen</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Värden</translation>
    </message>
    <message>
        <source>Holds</source>
        <translation>Innehåller</translation>
    </message>
    <message>
        <source>What the column “%1” holds</source>
        <translation>Vad kolumnen ”%1” innehåller</translation>
    </message>
    <message>
        <source>Not read</source>
        <translation>Läses inte</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Rad</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Typ</translation>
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
        <source>Fee</source>
        <translation>Courtage</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Valuta</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Värdepapper</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopRoutes</name>
    <message>
        <source>Import from broker</source>
        <translation>Importera från mäklare</translation>
    </message>
</context>
<context>
    <name>vantory::DesktopTradeLog</name>
    <message>
        <source>Import from broker</source>
        <translation>Importera från mäklare</translation>
    </message>
</context>
<context>
    <name>vantory::ImportSummaryView</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… och %n till</numerusform>
            <numerusform>… och %n till</numerusform>
        </translation>
    </message>
    <message>
        <source>Every trade of the file was already in your log: nothing new was added.</source>
        <translation>Alla affärer i filen fanns redan i din logg: inget nytt lades till.</translation>
    </message>
    <message>
        <source>Some rows were not imported; they are listed below. Fix them in the file, or pick their instruments, and import the file again: what is already here is not added twice.</source>
        <translation>Några rader importerades inte; de listas nedan. Rätta dem i filen, eller välj deras värdepapper, och importera filen igen: det som redan finns läggs inte till två gånger.</translation>
    </message>
    <message>
        <source>Every buy and sell of the file is in your log.</source>
        <translation>Alla köp och försäljningar i filen finns i din logg.</translation>
    </message>
    <message>
        <source>Skipped (not buys or sells)</source>
        <translation>Överhoppade (inte köp eller försäljningar)</translation>
    </message>
    <message>
        <source>Unresolved instruments, not imported</source>
        <translation>Okända värdepapper, inte importerade</translation>
    </message>
    <message>
        <source>Lines that could not be read</source>
        <translation>Rader som inte gick att läsa</translation>
    </message>
    <message>
        <source>New portfolios</source>
        <translation>Nya portföljer</translation>
    </message>
</context>
<context>
    <name>vantory::InstrumentPickCard</name>
    <message>
        <source>Chosen</source>
        <translation>Valt</translation>
    </message>
    <message>
        <source>Left out</source>
        <translation>Utelämnat</translation>
    </message>
    <message>
        <source>Several fit</source>
        <translation>Flera passar</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Hittades inte</translation>
    </message>
    <message>
        <source>Not looked up</source>
        <translation>Inte uppslaget</translation>
    </message>
    <message numerus="yes">
        <source>%1 · %n trade(s)</source>
        <translation>
            <numerusform>%1 · %n affär</numerusform>
            <numerusform>%1 · %n affärer</numerusform>
        </translation>
    </message>
    <message>
        <source>The search could not be reached</source>
        <translation>Sökningen gick inte att nå</translation>
    </message>
    <message>
        <source>Nothing found: search below</source>
        <translation>Inget hittades: sök nedan</translation>
    </message>
    <message>
        <source>Choose the instrument…</source>
        <translation>Välj värdepapper…</translation>
    </message>
    <message>
        <source>Instrument for %1</source>
        <translation>Värdepapper för %1</translation>
    </message>
    <message>
        <source>Leave out</source>
        <translation>Utelämna</translation>
    </message>
    <message>
        <source>Search by name or symbol</source>
        <translation>Sök på namn eller symbol</translation>
    </message>
    <message>
        <source>Search for %1</source>
        <translation>Sök efter %1</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Sök</translation>
    </message>
</context>
<context>
    <name>vantory::InstrumentPickList</name>
    <message>
        <source>Looking up the instruments… %1 of %2</source>
        <translation>Slår upp värdepapperen… %1 av %2</translation>
    </message>
    <message>
        <source>Every instrument was found: %1 of %2.</source>
        <translation>Alla värdepapper hittades: %1 av %2.</translation>
    </message>
    <message>
        <source>%1 of %2 instruments found. Choose the others, or leave them out: nothing is imported for an instrument you have not confirmed.</source>
        <translation>%1 av %2 värdepapper hittades. Välj de andra, eller utelämna dem: inget importeras för ett värdepapper du inte har bekräftat.</translation>
    </message>
    <message>
        <source>The market data service could not be reached, so some instruments were not looked up.</source>
        <translation>Marknadsdatatjänsten gick inte att nå, så några värdepapper slogs inte upp.</translation>
    </message>
    <message>
        <source>Instruments cannot be looked up without the market data service.</source>
        <translation>Värdepapper kan inte slås upp utan marknadsdatatjänsten.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Försök igen</translation>
    </message>
</context>
<context>
    <name>vantory::MoreScreen</name>
    <message>
        <source>Import from broker</source>
        <translation>Importera från mäklare</translation>
    </message>
    <message>
        <source>Add the buys and sells from your broker's CSV export</source>
        <translation>Lägg till köpen och försäljningarna från din mäklares CSV-export</translation>
    </message>
</context>
<context>
    <name>vantory::ProgressLine</name>
    <message>
        <source>Progress</source>
        <translation>Förlopp</translation>
    </message>
</context>
<context>
    <name>vantory::StepBar</name>
    <message>
        <source>Step %1 of %2: %3</source>
        <translation>Steg %1 av %2: %3</translation>
    </message>
</context>
</TS>
