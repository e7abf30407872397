<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::ReportBugScreen</name>
    <message>
        <source>Report a bug or open a ticket</source>
        <translation>Rapportera en bugg eller öppna ett ärende</translation>
    </message>
    <message>
        <source>Log in or create an account to report a bug or open a ticket, so we can answer you.</source>
        <translation>Logga in eller skapa ett konto för att rapportera en bugg eller öppna ett ärende, så att vi kan svara dig.</translation>
    </message>
    <message>
        <source>Log in or create an account</source>
        <translation>Logga in eller skapa ett konto</translation>
    </message>
    <message>
        <source>What&apos;s it about?</source>
        <translation>Vad gäller det?</translation>
    </message>
    <message>
        <source>Describe the bug or your question. For a bug: what you did, what you expected, and what happened instead.</source>
        <translation>Beskriv buggen eller din fråga. För en bugg: vad du gjorde, vad du väntade dig och vad som hände i stället.</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Skicka</translation>
    </message>
    <message>
        <source>Sent: ticket %1</source>
        <translation>Skickat: ärende %1</translation>
    </message>
    <message>
        <source>Send details about your computer?</source>
        <translation>Skicka uppgifter om din dator?</translation>
    </message>
    <message>
        <source>They help us find the bug. Only these are sent, with your report:</source>
        <translation>De hjälper oss att hitta buggen. Bara dessa skickas, tillsammans med din rapport:</translation>
    </message>
    <message>
        <source>Send without</source>
        <translation>Skicka utan</translation>
    </message>
    <message>
        <source>Send with details</source>
        <translation>Skicka med uppgifter</translation>
    </message>
</context>
<context>
    <name>vantory::TicketBell</name>
    <message>
        <source>Messages</source>
        <translation>Meddelanden</translation>
    </message>
    <message>
        <source>Replies to your tickets</source>
        <translation>Svar på dina ärenden</translation>
    </message>
</context>
<context>
    <name>vantory::TicketMessageScreen</name>
    <message>
        <source>Ticket %1</source>
        <translation>Ärende %1</translation>
    </message>
    <message>
        <source>Mark as read</source>
        <translation>Markera som läst</translation>
    </message>
</context>
<context>
    <name>vantory::TicketThreadScreen</name>
    <message>
        <source>Tickets</source>
        <translation>Ärenden</translation>
    </message>
    <message>
        <source>Write a reply</source>
        <translation>Skriv ett svar</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Skicka</translation>
    </message>
</context>
<context>
    <name>vantory::TicketsScreen</name>
    <message>
        <source>Tickets</source>
        <translation>Ärenden</translation>
    </message>
    <message>
        <source>Log in to see your tickets and our answers.</source>
        <translation>Logga in för att se dina ärenden och våra svar.</translation>
    </message>
    <message>
        <source>Log in or create an account</source>
        <translation>Logga in eller skapa ett konto</translation>
    </message>
    <message>
        <source>No tickets yet. Report a bug or ask a question, and our answers appear here.</source>
        <translation>Inga ärenden än. Rapportera en bugg eller ställ en fråga, så dyker våra svar upp här.</translation>
    </message>
    <message>
        <source>Report a bug or open a ticket</source>
        <translation>Rapportera en bugg eller öppna ett ärende</translation>
    </message>
</context>
<context>
    <name>vantory::TicketsViewModel</name>
    <message>
        <source>Answered</source>
        <translation>Besvarat</translation>
    </message>
    <message>
        <source>Closed</source>
        <translation>Stängt</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öppet</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Utvecklare</translation>
    </message>
    <message>
        <source>You</source>
        <translation>Du</translation>
    </message>
    <message>
        <source>This text can&apos;t be sent. Remove unusual characters and try again.</source>
        <translation>Den här texten kan inte skickas. Ta bort ovanliga tecken och försök igen.</translation>
    </message>
    <message>
        <source>You&apos;ve sent a lot in a short time. Please try again in an hour.</source>
        <translation>Du har skickat mycket på kort tid. Försök igen om en timme.</translation>
    </message>
    <message>
        <source>Couldn&apos;t send. Check your connection and try again.</source>
        <translation>Det gick inte att skicka. Kontrollera anslutningen och försök igen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t reach the server. Check your connection and try again.</source>
        <translation>Servern gick inte att nå. Kontrollera anslutningen och försök igen.</translation>
    </message>
    <message>
        <source>Log in to see your tickets and our answers.</source>
        <translation>Logga in för att se dina ärenden och våra svar.</translation>
    </message>
    <message>
        <source>Couldn&apos;t load this ticket. Please try again later.</source>
        <translation>Ärendet gick inte att läsa in. Försök igen senare.</translation>
    </message>
    <message>
        <source>Couldn&apos;t load your tickets. Please try again later.</source>
        <translation>Dina ärenden gick inte att läsa in. Försök igen senare.</translation>
    </message>
    <message>
        <source>App version</source>
        <translation>Appversion</translation>
    </message>
    <message>
        <source>Android version</source>
        <translation>Android-version</translation>
    </message>
    <message>
        <source>Android API level</source>
        <translation>Android API-nivå</translation>
    </message>
    <message>
        <source>Security patch</source>
        <translation>Säkerhetsuppdatering</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation>Tillverkare</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>Skärm</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Språk</translation>
    </message>
    <message>
        <source>Time zone</source>
        <translation>Tidszon</translation>
    </message>
    <message>
        <source>Notifications allowed</source>
        <translation>Aviseringar tillåtna</translation>
    </message>
    <message>
        <source>Windows version</source>
        <translation>Windows-version</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Byggnummer</translation>
    </message>
    <message>
        <source>Operating system</source>
        <translation>Operativsystem</translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation>Kärna</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nej</translation>
    </message>
</context>
</TS>
