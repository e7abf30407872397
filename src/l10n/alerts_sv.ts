<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::AlertSheets</name>
    <message>
        <source>What do you want?</source>
        <translation>Vad vill du göra?</translation>
    </message>
    <message>
        <source>Price alert</source>
        <translation>Prislarm</translation>
    </message>
    <message>
        <source>Tell me when it goes above or below a price, or moves a lot in a day</source>
        <translation>Säg till när den går över eller under ett pris, eller rör sig mycket under en dag</translation>
    </message>
    <message>
        <source>Reminder</source>
        <translation>Påminnelse</translation>
    </message>
    <message>
        <source>Remind me about %1 at a date and time, once or repeating</source>
        <translation>Påminn mig om %1 en viss dag och tid, en gång eller återkommande</translation>
    </message>
    <message>
        <source>New alert</source>
        <translation>Nytt larm</translation>
    </message>
    <message>
        <source>Search by name or ticker</source>
        <translation>Sök på namn eller kortnamn</translation>
    </message>
    <message>
        <source>Price above</source>
        <translation>Pris över</translation>
    </message>
    <message>
        <source>Price below</source>
        <translation>Pris under</translation>
    </message>
    <message>
        <source>Moves a lot in a day</source>
        <translation>Rör sig mycket under en dag</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Pris</translation>
    </message>
    <message>
        <source>Once</source>
        <translation>En gång</translation>
    </message>
    <message>
        <source>Every time</source>
        <translation>Varje gång</translation>
    </message>
    <message>
        <source>Once an hour</source>
        <translation>En gång i timmen</translation>
    </message>
    <message>
        <source>Once a day</source>
        <translation>En gång om dagen</translation>
    </message>
    <message>
        <source>Once a week</source>
        <translation>En gång i veckan</translation>
    </message>
    <message>
        <source>It goes off each time the price crosses the level again, but never more often than this.</source>
        <translation>Det går i gång varje gång priset passerar nivån igen, men aldrig oftare än så här.</translation>
    </message>
    <message>
        <source>Set alert</source>
        <translation>Sätt larm</translation>
    </message>
    <message>
        <source>New reminder</source>
        <translation>Ny påminnelse</translation>
    </message>
    <message>
        <source>Remind me to</source>
        <translation>Påminn mig om att</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tid</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Dagligen</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Varje vecka</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Varje månad</translation>
    </message>
    <message>
        <source>Set reminder</source>
        <translation>Sätt påminnelse</translation>
    </message>
    <message>
        <source>Notifications are off for Vantory on this computer, so alerts can&apos;t reach you.</source>
        <translation>Aviseringar är avstängda för Vantory på den här datorn, så larm kan inte nå dig.</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Tillåt</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Aviseringar</translation>
    </message>
    <message>
        <source>Insights</source>
        <translation>Insikter</translation>
    </message>
    <message>
        <source>Now and then, a note about your portfolio</source>
        <translation>Då och då en notis om din portfölj</translation>
    </message>
    <message>
        <source>How big a move to tell you about</source>
        <translation>Hur stor rörelse du vill få veta om</translation>
    </message>
    <message>
        <source>Quiet hours</source>
        <translation>Tysta timmar</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Från</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Till</translation>
    </message>
    <message>
        <source>Alert set</source>
        <translation>Larmet är satt</translation>
    </message>
    <message>
        <source>Reminder set</source>
        <translation>Påminnelsen är satt</translation>
    </message>
</context>
<context>
    <name>vantory::Alerts</name>
    <message>
        <source>Could not save: %1</source>
        <translation>Kunde inte spara: %1</translation>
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
        <source>once</source>
        <translation>en gång</translation>
    </message>
    <message>
        <source>once an hour</source>
        <translation>en gång i timmen</translation>
    </message>
    <message>
        <source>once a week</source>
        <translation>en gång i veckan</translation>
    </message>
    <message>
        <source>once a day</source>
        <translation>en gång om dagen</translation>
    </message>
    <message>
        <source>every time, at most %1</source>
        <translation>varje gång, högst %1</translation>
    </message>
    <message>
        <source>Went off %1 at %2</source>
        <translation>Gick i gång %1 vid %2</translation>
    </message>
    <message>
        <source>Now %1 · %2 away · %3</source>
        <translation>Nu %1 · %2 bort · %3</translation>
    </message>
    <message>
        <source>daily</source>
        <translation>dagligen</translation>
    </message>
    <message>
        <source>weekly</source>
        <translation>varje vecka</translation>
    </message>
    <message>
        <source>monthly</source>
        <translation>varje månad</translation>
    </message>
    <message>
        <source>%1 above %2</source>
        <translation>%1 över %2</translation>
    </message>
    <message>
        <source>%1 below %2</source>
        <translation>%1 under %2</translation>
    </message>
    <message>
        <source>%1 moves a lot in a day</source>
        <translation>%1 rör sig mycket under en dag</translation>
    </message>
    <message>
        <source>Every trading day · sensitivity: %1</source>
        <translation>Varje handelsdag · känslighet: %1</translation>
    </message>
    <message>
        <source> · now </source>
        <translation> · nu </translation>
    </message>
    <message>
        <source>Uses your sensitivity in Settings → Notifications (%1).</source>
        <translation>Använder din känslighet i Inställningar → Aviseringar (%1).</translation>
    </message>
    <message>
        <source>Pick a stock first.</source>
        <translation>Välj en aktie först.</translation>
    </message>
    <message>
        <source>Enter a price above 0.</source>
        <translation>Ange ett pris över 0.</translation>
    </message>
    <message>
        <source>Check %1</source>
        <translation>Kolla %1</translation>
    </message>
    <message>
        <source>Write what to be reminded of.</source>
        <translation>Skriv vad du vill bli påmind om.</translation>
    </message>
</context>
<context>
    <name>vantory::AlertsTab</name>
    <message>
        <source>Delete</source>
        <translation>Ta bort</translation>
    </message>
    <message>
        <source>New alert</source>
        <translation>Nytt larm</translation>
    </message>
    <message>
        <source>New reminder</source>
        <translation>Ny påminnelse</translation>
    </message>
    <message>
        <source>Price alerts</source>
        <translation>Prislarm</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Påminnelser</translation>
    </message>
    <message>
        <source>Price alerts are checked every minute while Vantory runs, also when its window is closed to the tray. Reminders arrive at their time.</source>
        <translation>Prislarm kontrolleras varje minut medan Vantory körs, även när fönstret är stängt till systemfältet. Påminnelser kommer på sin tid.</translation>
    </message>
    <message>
        <source>Notifications can&apos;t be shown on this computer: it has neither a notification service nor a tray. Alerts still go off and are listed here, and reminders are kept, but nothing pops up.</source>
        <translation>Aviseringar kan inte visas på den här datorn: den har varken en aviseringstjänst eller ett systemfält. Larm går ändå i gång och listas här, och påminnelser sparas, men inget dyker upp.</translation>
    </message>
    <message>
        <source>No alerts yet.</source>
        <translation>Inga larm än.</translation>
    </message>
    <message>
        <source>No reminders yet.</source>
        <translation>Inga påminnelser än.</translation>
    </message>
    <message>
        <source>Could not save: %1</source>
        <translation>Kunde inte spara: %1</translation>
    </message>
    <message>
        <source>Alerts &amp; reminders</source>
        <translation>Larm och påminnelser</translation>
    </message>
    <message>
        <source>Prices can&apos;t be fetched right now, so how far each alert is from its price is not shown. Alerts are checked again once prices come back.</source>
        <translation>Priser kan inte hämtas just nu, så hur långt varje larm är från sitt pris visas inte. Larmen kontrolleras igen när priserna är tillbaka.</translation>
    </message>
</context>
<context>
    <name>vantory::NotificationTexts</name>
    <message>
        <source>%1 above %2</source>
        <translation>%1 över %2</translation>
    </message>
    <message>
        <source>%1 below %2</source>
        <translation>%1 under %2</translation>
    </message>
    <message>
        <source>Now %1</source>
        <translation>Nu %1</translation>
    </message>
    <message>
        <source>%1 %2 today</source>
        <translation>%1 %2 idag</translation>
    </message>
    <message>
        <source>A big move on a stock you watch.</source>
        <translation>Ett stort utslag i en aktie du bevakar.</translation>
    </message>
    <message>
        <source>Your portfolio %1 today</source>
        <translation>Din portfölj %1 idag</translation>
    </message>
    <message>
        <source>Across all your holdings.</source>
        <translation>Över alla dina innehav.</translation>
    </message>
    <message>
        <source>%1 big moves today</source>
        <translation>%1 stora rörelser idag</translation>
    </message>
    <message>
        <source>Portfolio %1</source>
        <translation>Portfölj %1</translation>
    </message>
</context>
</TS>
