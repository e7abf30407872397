<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::SettingsViewModel</name>
    <message>
        <source>Show everything in %1</source>
        <translation>Visa allt i %1</translation>
    </message>
    <message>
        <source>Calm</source>
        <translation>Lugn</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Quiet %1–%2</source>
        <translation>Tyst %1–%2</translation>
    </message>
    <message>
        <source>Quiet Off</source>
        <translation>Tyst av</translation>
    </message>
    <message>
        <source>Insights on</source>
        <translation>Insikter på</translation>
    </message>
    <message>
        <source>Insights off</source>
        <translation>Insikter av</translation>
    </message>
    <message>
        <source>Follow Windows</source>
        <translation>Som Windows</translation>
    </message>
    <message>
        <source>Follow the system</source>
        <translation>Som systemet</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Ljust</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Mörkt</translation>
    </message>
    <message>
        <source>%1 added · %2 already here · %3 refused</source>
        <translation>%1 tillagda · %2 fanns redan · %3 nekade</translation>
    </message>
    <message>
        <source>That file isn&apos;t a Vantory export. Nothing was changed.</source>
        <translation>Den filen är ingen Vantory-export. Inget ändrades.</translation>
    </message>
    <message>
        <source>That file could not be read (%1). Nothing was changed.</source>
        <translation>Filen kunde inte läsas (%1). Inget ändrades.</translation>
    </message>
    <message>
        <source>The import failed: %1 Nothing was changed.</source>
        <translation>Importen misslyckades: %1 Inget ändrades.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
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
        <source>The change wasn&apos;t saved: %1</source>
        <translation>Ändringen sparades inte: %1</translation>
    </message>
</context>
<context>
    <name>vantory::MoreScreen</name>
    <message>
        <source>Export</source>
        <translation>Exportera</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importera</translation>
    </message>
    <message>
        <source>Vantory export (*.json)</source>
        <translation>Vantory-export (*.json)</translation>
    </message>
    <message>
        <source>Vantory export (*.json);;All files (*)</source>
        <translation>Vantory-export (*.json);;Alla filer (*)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Inställningar</translation>
    </message>
    <message>
        <source>Your data</source>
        <translation>Dina data</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Om</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Valuta</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Aviseringar</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Språk</translation>
    </message>
    <message>
        <source>Tickets</source>
        <translation>Ärenden</translation>
    </message>
    <message>
        <source>Your bug reports and our answers</source>
        <translation>Dina felrapporter och våra svar</translation>
    </message>
    <message>
        <source>Report a bug or open a ticket</source>
        <translation>Rapportera ett fel eller öppna ett ärende</translation>
    </message>
    <message>
        <source>Bugs, questions or anything else</source>
        <translation>Fel, frågor eller något annat</translation>
    </message>
    <message>
        <source>Log in, sync and your devices</source>
        <translation>Inloggning, synk och dina enheter</translation>
    </message>
    <message>
        <source>Save every record as a file you can keep or move</source>
        <translation>Spara alla poster som en fil du kan behålla eller flytta</translation>
    </message>
    <message>
        <source>Add the records from an export file</source>
        <translation>Lägg till posterna från en exportfil</translation>
    </message>
    <message>
        <source>Reading the file… %1 of %2 records</source>
        <translation>Läser filen … %1 av %2 poster</translation>
    </message>
    <message>
        <source>Saving the records…</source>
        <translation>Sparar posterna …</translation>
    </message>
    <message>
        <source>Reading the file…</source>
        <translation>Läser filen …</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Inte sparat</translation>
    </message>
    <message>
        <source>The export wasn&apos;t saved: %1</source>
        <translation>Exporten sparades inte: %1</translation>
    </message>
    <message numerus="yes">
        <source>Saved, but %n stored record(s) could not be read and are not in the file.</source>
        <translation>
            <numerusform>Sparad, men %n lagrad post kunde inte läsas och finns inte i filen.</numerusform>
            <numerusform>Sparad, men %n lagrade poster kunde inte läsas och finns inte i filen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Export saved</source>
        <translation>Exporten sparades</translation>
    </message>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… och %n till</numerusform>
            <numerusform>… och %n till</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::SyncLine</name>
    <message>
        <source>Not signed in</source>
        <translation>Inte inloggad</translation>
    </message>
</context>
</TS>
