<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CheckReport</name>
    <message>
        <source>error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: ... and %2 more like the last %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>errors: %1, warnings: %2, notes: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LibraryBuilder</name>
    <message>
        <source>the source folder has %1 errors; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LibraryContent</name>
    <message>
        <source>book %1 %2, unit %3 %4, word %5 %6</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lexivox</name>
    <message>
        <source>Lexivox is already running on the word library in %1.</source>
        <translation>Lexivox 已经在使用 %1 中的单词库。</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>文件夹 %1 不存在。</translation>
    </message>
    <message>
        <source>%1 is neither a word library folder nor a library&apos;s %2.</source>
        <translation>%1 既不是单词库文件夹，也不是单词库的 %2。</translation>
    </message>
    <message>
        <source>There is no word library in %1: it holds no %2.</source>
        <translation>%1 中没有单词库：其中没有 %2。</translation>
    </message>
    <message>
        <source>Choose the folder of a word library, the one that holds %1.</source>
        <translation>请选择一个单词库文件夹，即含有 %1 的文件夹。</translation>
    </message>
    <message>
        <source>Start Lexivox with the folder of a word library (or its %1) as its argument, or without one to choose a folder.</source>
        <translation>请以单词库文件夹（或其中的 %1）为参数启动 Lexivox，或不带参数启动以选择文件夹。</translation>
    </message>
    <message>
        <source>Choose a word library folder</source>
        <translation>选择单词库文件夹</translation>
    </message>
    <message>
        <source>Drills English words: books, units, words with their Chinese meaning, picture and recording.</source>
        <translation>练习英语单词：按教材和单元，每个单词配有中文意思、图片和录音。</translation>
    </message>
    <message>
        <source>Say on stderr whether the library is used in place or read-only.</source>
        <translation>在标准错误输出中说明单词库是直接使用还是只读使用。</translation>
    </message>
    <message>
        <source>A word library folder, or its %1.</source>
        <translation>单词库文件夹，或其中的 %1。</translation>
    </message>
    <message>
        <source>Only one library folder can be given.</source>
        <translation>只能指定一个单词库文件夹。</translation>
    </message>
    <message>
        <source>No word library was chosen.</source>
        <translation>没有选择单词库。</translation>
    </message>
    <message>
        <source>using the library in %1 in place</source>
        <translation>直接使用 %1 中的单词库</translation>
    </message>
    <message>
        <source>using the library in %1 read-only: %2</source>
        <translation>只读使用 %1 中的单词库：%2</translation>
    </message>
    <message>
        <source>Lexivox cannot write its lock file %1.</source>
        <translation>Lexivox 无法写入锁文件 %1。</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>显示此帮助。</translation>
    </message>
</context>
<context>
    <name>lexivox::app::StudySession</name>
    <message>
        <source>The word library can&apos;t be used:

%1</source>
        <translation>无法使用单词库：

%1</translation>
    </message>
</context>
<context>
    <name>lexivox::authoring</name>
    <message>
        <source>picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the picture of %1 (%2) cannot be decoded: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the recording of %1 (%2) cannot be played: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save it again as a JPEG picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save it again as a WAV recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>belongs to no word; the build leaves it out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>belongs to no word</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>belongs to no word; it looks meant for %1 (%2), whose English text differs in the blanks at its ends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove the blanks from the text, or name the file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rename it to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>convert it to a JPEG picture named %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>convert it to a WAV recording named %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is meant for %1 (%2), but the build takes only %3 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is meant for %1 (%2), but the program finds only %3 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no picture (%2 not found)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no recording (%2 not found)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lies in clear form, as a run that did not end left it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run lexivox-library repair</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the audio player cannot read it as a WAV recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the word has no English text, so it has no picture or recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the English text %1 can have no picture or recording (it holds / or \ or a control character, or is . or ..)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the English text %1 is in this unit twice (also at %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove one of them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 line %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tabs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>commas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>semicolons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1 is %2 characters long; at most %3 fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>shorten it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1 holds a character beyond U+FFFF, which the database cannot store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expected book, unit, english, chinese separated by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the header line is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make the first line book&lt;TAB&gt;unit&lt;TAB&gt;english&lt;TAB&gt;chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line 1 has %1 fields separated by %2; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save the list as tab-separated text, or name the file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the header line is %1 (%2 fields); %3, optionally followed by bookNumber and unitNumber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make the first line book%1unit%1english%1chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line has %1 fields separated by %2; expected %3 separated by %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write a tab inside a text as \t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>put a text holding %1 in double quotes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>book name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unit caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is %2; expected a whole number from 1 on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 books</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>book number %1 is named %2 here but %3 at %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give every line of one book the same name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 units</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unit number %1 of book %2 is named %3 here but %4 before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give every line of one unit the same caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>book %1 has more than %2 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no words after the header line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>add one line per word: book, unit, english, chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line is not valid UTF-8 text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save library.ini as UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>found the section %1; the only section is [library]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>found %1; expected key=value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a key before the [library] section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start the file with the line [library]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>found the key %1; the keys are caption, lastBook and lastUnit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lastBook=%1 names no book; words.tsv has %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program starts on that book</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lastUnit=%1 names no unit of book %2 %3, which has %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is not a folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
