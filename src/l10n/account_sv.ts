<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>vantory::SyncStatusLine</name>
    <message>
        <source>last reached %1</source>
        <translation>senast nådd %1</translation>
    </message>
    <message>
        <source>✓ Synced</source>
        <translation>✓ Synkat</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) waiting to sync</source>
        <translation>
            <numerusform>%n ändring väntar på synk</numerusform>
            <numerusform>%n ändringar väntar på synk</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Offline since %1: %n change(s) waiting</source>
        <translation>
            <numerusform>Offline sedan %1: %n ändring väntar</numerusform>
            <numerusform>Offline sedan %1: %n ändringar väntar</numerusform>
        </translation>
    </message>
    <message>
        <source>Server unreachable since %1, retrying</source>
        <translation>Servern nås inte sedan %1, försöker igen</translation>
    </message>
    <message>
        <source>Log in again to resume syncing</source>
        <translation>Logga in igen för att fortsätta synka</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) refused by the server</source>
        <translation>
            <numerusform>%n ändring nekades av servern</numerusform>
            <numerusform>%n ändringar nekades av servern</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::RefusedChangesDialog</name>
    <message>
        <source>Refused by the server</source>
        <translation>Nekat av servern</translation>
    </message>
    <message>
        <source>These changes stay on this computer only. The reason is shown for each.</source>
        <translation>De här ändringarna finns bara på den här datorn. Orsaken visas för var och en.</translation>
    </message>
</context>
<context>
    <name>vantory::AccountTexts</name>
    <message>
        <source>This computer holds data from </source>
        <translation>Den här datorn har data från </translation>
    </message>
    <message>
        <source>. Logging in to another account replaces it with that account&apos;s data. </source>
        <translation>. Om du loggar in på ett annat konto ersätts den med det kontots data. </translation>
    </message>
    <message>
        <source>&apos;s data stays safe on the server. Changes never synced stay here and go to the new account.</source>
        <translation>s data finns kvar tryggt på servern. Ändringar som aldrig synkats stannar här och går till det nya kontot.</translation>
    </message>
    <message>
        <source>Last seen </source>
        <translation>Senast sedd </translation>
    </message>
    <message>
        <source>Password: at least 8 characters.</source>
        <translation>Lösenord: minst 8 tecken.</translation>
    </message>
    <message>
        <source>Can&apos;t reach the server. Check the connection or the server address.</source>
        <translation>Servern går inte att nå. Kontrollera anslutningen eller serveradressen.</translation>
    </message>
    <message>
        <source>Too many attempts. Please wait a moment and try again.</source>
        <translation>För många försök. Vänta en stund och försök igen.</translation>
    </message>
    <message>
        <source>That username is taken.</source>
        <translation>Det användarnamnet är upptaget.</translation>
    </message>
    <message>
        <source>That password is not correct.</source>
        <translation>Lösenordet stämmer inte.</translation>
    </message>
    <message>
        <source>Wrong username or password.</source>
        <translation>Fel användarnamn eller lösenord.</translation>
    </message>
    <message>
        <source>Can&apos;t keep the sign-in on this computer: the system keyring did not answer.</source>
        <translation>Inloggningen kan inte sparas på den här datorn: systemets nyckelring svarade inte.</translation>
    </message>
    <message>
        <source>The server had a problem. Please try again later.</source>
        <translation>Servern fick ett problem. Försök igen senare.</translation>
    </message>
    <message>
        <source>Logged out, but the sign-in could not be removed from the system keyring: </source>
        <translation>Utloggad, men inloggningen kunde inte tas bort ur systemets nyckelring: </translation>
    </message>
    <message>
        <source>That is not a server address.</source>
        <translation>Det är ingen serveradress.</translation>
    </message>
    <message>
        <source>The address must start with https://</source>
        <translation>Adressen måste börja med https://</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) haven&apos;t reached the server and will be lost.</source>
        <translation>
            <numerusform>%n ändring har inte nått servern och går förlorad.</numerusform>
            <numerusform>%n ändringar har inte nått servern och går förlorade.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantory::SignInForm</name>
    <message>
        <source>Username: 3-24 characters, letters, digits, _ . -</source>
        <translation>Användarnamn: 3–24 tecken, bokstäver, siffror, _ . -</translation>
    </message>
</context>
<context>
    <name>vantory::SignedInModel</name>
    <message>
        <source>DELETE</source>
        <translation>RADERA</translation>
    </message>
</context>
<context>
    <name>vantory::AccountDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>Another account</source>
        <translation>Ett annat konto</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersätt</translation>
    </message>
    <message>
        <source>Confirm with your password</source>
        <translation>Bekräfta med ditt lösenord</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Spara</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Logga ut</translation>
    </message>
    <message>
        <source>Choose what happens to the data on this computer. Everything stays on your account either way.</source>
        <translation>Välj vad som händer med datan på den här datorn. Allt finns kvar på ditt konto i båda fallen.</translation>
    </message>
    <message>
        <source>Log out, keep data on this computer</source>
        <translation>Logga ut, behåll datan på den här datorn</translation>
    </message>
    <message>
        <source>The app keeps working with your data, without syncing.</source>
        <translation>Appen fortsätter att fungera med din data, utan att synka.</translation>
    </message>
    <message>
        <source>Log out and remove data from this computer</source>
        <translation>Logga ut och ta bort datan från den här datorn</translation>
    </message>
    <message>
        <source>Back to the start screen, to log in again or with another account.</source>
        <translation>Tillbaka till startskärmen, för att logga in igen eller med ett annat konto.</translation>
    </message>
    <message>
        <source>Changes not on the server</source>
        <translation>Ändringar som inte finns på servern</translation>
    </message>
    <message>
        <source>Remove anyway</source>
        <translation>Ta bort ändå</translation>
    </message>
</context>
<context>
    <name>vantory::LockScreen</name>
    <message>
        <source>Access blocked</source>
        <translation>Åtkomsten är spärrad</translation>
    </message>
</context>
<context>
    <name>vantory::ChangePasswordScreen</name>
    <message>
        <source>Choose a new password</source>
        <translation>Välj ett nytt lösenord</translation>
    </message>
    <message>
        <source>Your password was reset by support. Choose a new one to keep syncing.</source>
        <translation>Ditt lösenord har återställts av supporten. Välj ett nytt för att fortsätta synka.</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Nuvarande lösenord</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Nytt lösenord</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Byt lösenord</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Logga ut</translation>
    </message>
</context>
<context>
    <name>vantory::SignedOutForm</name>
    <message>
        <source>Log in</source>
        <translation>Logga in</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Skapa konto</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Användarnamn</translation>
    </message>
    <message>
        <source>Username or Account ID</source>
        <translation>Användarnamn eller konto-ID</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Lösenord</translation>
    </message>
    <message>
        <source>Email (optional)</source>
        <translation>E-post (valfritt)</translation>
    </message>
    <message>
        <source>Your data stays on this computer until you connect. Connecting uploads it to your account.</source>
        <translation>Din data stannar på den här datorn tills du ansluter. När du ansluter laddas den upp till ditt konto.</translation>
    </message>
</context>
<context>
    <name>vantory::SignedInPanel</name>
    <message>
        <source>Signed in as </source>
        <translation>Inloggad som </translation>
    </message>
    <message>
        <source>Account ID</source>
        <translation>Konto-ID</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopiera</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopierat</translation>
    </message>
    <message>
        <source>Support uses this ID to help you, e.g. to reset a password.</source>
        <translation>Supporten använder detta ID för att hjälpa dig, t.ex. för att återställa ett lösenord.</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-post</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Enheter</translation>
    </message>
    <message>
        <source>This device</source>
        <translation>Den här enheten</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Logga ut</translation>
    </message>
    <message>
        <source>Change name or email</source>
        <translation>Ändra namn eller e-post</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Byt lösenord</translation>
    </message>
    <message>
        <source>Delete account</source>
        <translation>Radera konto</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Användarnamn</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Nytt lösenord</translation>
    </message>
    <message>
        <source>Password changed. Other devices were logged out.</source>
        <translation>Lösenordet är bytt. Andra enheter har loggats ut.</translation>
    </message>
    <message>
        <source>This deletes your account and everything on the server. This computer keeps its data, on this computer only. Type </source>
        <translation>Det här raderar ditt konto och allt på servern. Den här datorn behåller sin data, bara på den här datorn. Skriv </translation>
    </message>
    <message>
        <source> to confirm.</source>
        <translation> för att bekräfta.</translation>
    </message>
</context>
<context>
    <name>vantory::ServerAddress</name>
    <message>
        <source>Server address</source>
        <translation>Serveradress</translation>
    </message>
    <message>
        <source>Only change this if support tells you to.</source>
        <translation>Ändra bara detta om supporten ber dig.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Spara</translation>
    </message>
</context>
<context>
    <name>vantory::AccountScreen</name>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tillbaka</translation>
    </message>
</context>
<context>
    <name>vantory::AccountPanel</name>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Signed in as </source>
        <translation>Inloggad som </translation>
    </message>
    <message>
        <source>On this computer only</source>
        <translation>Bara på den här datorn</translation>
    </message>
    <message>
        <source>Account ID</source>
        <translation>Konto-ID</translation>
    </message>
    <message>
        <source>Not signed in. Everything stays on this computer; log in to sync with your other devices.</source>
        <translation>Inte inloggad. Allt stannar på den här datorn; logga in för att synka med dina andra enheter.</translation>
    </message>
    <message>
        <source>Log in or create an account</source>
        <translation>Logga in eller skapa ett konto</translation>
    </message>
</context>
</TS>
