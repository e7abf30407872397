<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>BrokerImport</name>
    <message>
        <source>Line %1: a quoted field is never closed.</source>
        <translation>Rad %1: ett fält inom citattecken avslutas aldrig.</translation>
    </message>
    <message>
        <source>The column map is empty.</source>
        <translation>Kolumnmappningen är tom.</translation>
    </message>
    <message>
        <source>The file has no column &quot;%1&quot;.</source>
        <translation>Filen har ingen kolumn ”%1”.</translation>
    </message>
    <message>
        <source>The file holds binary data, not text.</source>
        <translation>Filen innehåller binärdata, inte text.</translation>
    </message>
    <message>
        <source>The file is UTF-16 big-endian text; export it as UTF-8 or UTF-16 LE.</source>
        <translation>Filen är UTF-16-text i big-endian; exportera den som UTF-8 eller UTF-16 LE.</translation>
    </message>
    <message>
        <source>The file is cut off in the middle of a character.</source>
        <translation>Filen är avklippt mitt i ett tecken.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Filen är tom.</translation>
    </message>
    <message>
        <source>The file is not UTF-8 or UTF-16 text.</source>
        <translation>Filen är varken UTF-8- eller UTF-16-text.</translation>
    </message>
    <message>
        <source>The file is not valid UTF-16 text.</source>
        <translation>Filen är inte giltig UTF-16-text.</translation>
    </message>
    <message>
        <source>The file is not valid UTF-8 text.</source>
        <translation>Filen är inte giltig UTF-8-text.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is mapped twice.</source>
        <translation>”%1” är mappad två gånger.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a column an import reads.</source>
        <translation>”%1” är ingen kolumn som importen läser.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a currency code</source>
        <translation>”%1” är ingen valutakod</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date</source>
        <translation>”%1” är inget datum</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid ISIN</source>
        <translation>”%1” är inget giltigt ISIN</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not column=header.</source>
        <translation>”%1” har inte formen kolumn=rubrik.</translation>
    </message>
    <message>
        <source>no currency is known for %1</source>
        <translation>ingen valuta är känd för %1</translation>
    </message>
    <message>
        <source>the fee &quot;%1&quot; is not a number</source>
        <translation>avgiften ”%1” är inget tal</translation>
    </message>
    <message>
        <source>the fee is larger than the sale</source>
        <translation>avgiften är större än försäljningen</translation>
    </message>
    <message>
        <source>the price %1 is not above 0</source>
        <translation>kursen %1 är inte över 0</translation>
    </message>
    <message>
        <source>the price &quot;%1&quot; is not a number</source>
        <translation>kursen ”%1” är inget tal</translation>
    </message>
    <message>
        <source>the price is in %1 but %2 trades in %3</source>
        <translation>kursen är i %1 men %2 handlas i %3</translation>
    </message>
    <message>
        <source>the quantity &quot;%1&quot; is not a number</source>
        <translation>antalet ”%1” är inget tal</translation>
    </message>
    <message>
        <source>the quantity is 0</source>
        <translation>antalet är 0</translation>
    </message>
    <message>
        <source>the row has %1 fields where the header has %2</source>
        <translation>raden har %1 fält där rubrikraden har %2</translation>
    </message>
    <message>
        <source>the row has no date</source>
        <translation>raden saknar datum</translation>
    </message>
    <message>
        <source>the row has no price</source>
        <translation>raden saknar kurs</translation>
    </message>
    <message>
        <source>the row has no quantity</source>
        <translation>raden saknar antal</translation>
    </message>
    <message>
        <source>the row has no transaction type</source>
        <translation>raden saknar transaktionstyp</translation>
    </message>
    <message>
        <source>the row names no instrument</source>
        <translation>raden anger inget värdepapper</translation>
    </message>
</context>
</TS>
