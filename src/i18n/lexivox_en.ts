<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>lexivox</name>
    <message numerus="yes">
        <source>%1 — %n word(s)</source>
        <translation>
            <numerusform>%1 — %n word</numerusform>
            <numerusform>%1 — %n words</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lexivox::authoring</name>
    <message numerus="yes">
        <source>%n channel(s)</source>
        <translation>
            <numerusform>%n channel</numerusform>
            <numerusform>%n channels</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lexivox::editor::BookTreeModel</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lexivox::editor::EditorWindow</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words; reading found %1</source>
        <translation>
            <numerusform>%n word; reading found %1</numerusform>
            <numerusform>%n words; reading found %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n units or books have no words and are not saved. Save the rest?</source>
        <translation>
            <numerusform>%n unit or book has no words and is not saved. Save the rest?</numerusform>
            <numerusform>%n units or books have no words and are not saved. Save the rest?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lexivox::tools</name>
    <message numerus="yes">
        <source>%n book(s)</source>
        <translation>
            <numerusform>%n book</numerusform>
            <numerusform>%n books</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unit(s)</source>
        <translation>
            <numerusform>%n unit</numerusform>
            <numerusform>%n units</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n word(s)</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n picture(s)</source>
        <translation>
            <numerusform>%n picture</numerusform>
            <numerusform>%n pictures</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n recording(s)</source>
        <translation>
            <numerusform>%n recording</numerusform>
            <numerusform>%n recordings</numerusform>
        </translation>
    </message>
</context>
</TS>
