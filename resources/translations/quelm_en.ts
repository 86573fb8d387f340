<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>quelm::MenuCommands</name>
    <message>
        <source>アップデートを確認…</source>
        <translation>Check for Updates…</translation>
    </message>
</context>
</TS>
