<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>vantory::MoreScreen</name>
    <message numerus="yes">
        <source>Saved, but %n stored record(s) could not be read and are not in the file.</source>
        <translation>
            <numerusform>Saved, but %n stored record could not be read and is not in the file.</numerusform>
            <numerusform>Saved, but %n stored records could not be read and are not in the file.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
</context>
</TS>
