<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CheckReport</name>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>note</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>%1: ... and %2 more like the last %3</source>
        <translation>%1：……还有 %2 条与上面 %3 条类似</translation>
    </message>
    <message>
        <source>errors: %1, warnings: %2, notes: %3</source>
        <translation>错误：%1，警告：%2，提示：%3</translation>
    </message>
</context>
<context>
    <name>LibraryBuilder</name>
    <message>
        <source>the source folder has %1 errors; nothing was written</source>
        <translation>源文件夹有 %1 个错误；没有写入任何文件</translation>
    </message>
    <message>
        <source>media</source>
        <translation>媒体</translation>
    </message>
    <message>
        <source>speaking</source>
        <translation>朗读</translation>
    </message>
</context>
<context>
    <name>LibraryContent</name>
    <message>
        <source>book %1 %2, unit %3 %4, word %5 %6</source>
        <translation>教材 %1 %2，单元 %3 %4，单词 %5 %6</translation>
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
    <message>
        <source>Show the version.</source>
        <translation>显示版本。</translation>
    </message>
    <message>
        <source>Licence: GPL-3.0-or-later (the GNU General Public License, version 3 or later); there is no warranty.</source>
        <translation>许可证：GPL-3.0-or-later（GNU 通用公共许可证第 3 版或任何更高版本）；不提供任何担保。</translation>
    </message>
    <message>
        <source>this library is being replaced; run lexivox-library repair</source>
        <translation>此单词库正在被替换；请运行 lexivox-library repair</translation>
    </message>
    <message>
        <source>%1 is a source folder: the word list and media that a word library is built from, not a library itself.</source>
        <translation>%1 是源文件夹：其中是用来生成单词库的单词表和媒体文件，它本身不是单词库。</translation>
    </message>
    <message>
        <source>Build the library from it with the command

    %1

and open the library folder %2 it makes.</source>
        <translation>请用以下命令从它生成单词库：

    %1

然后打开生成的单词库文件夹 %2。</translation>
    </message>
    <message>
        <source>Lexivox opens the folder of a word library, the one that holds %1.</source>
        <translation>Lexivox 打开的是单词库文件夹，即含有 %1 的文件夹。</translation>
    </message>
    <message>
        <source>its password is not the one in lexivox.ini</source>
        <translation>它的密码与 lexivox.ini 中的不同</translation>
    </message>
    <message>
        <source>its database is damaged</source>
        <translation>它的数据库已损坏</translation>
    </message>
    <message>
        <source>its database cannot be read</source>
        <translation>无法读取它的数据库</translation>
    </message>
    <message>
        <source>it is not a library this program can read</source>
        <translation>这不是本程序能读取的单词库</translation>
    </message>
    <message>
        <source>the folder cannot be opened</source>
        <translation>无法打开该文件夹</translation>
    </message>
    <message>
        <source>the medium did not answer within %1 seconds</source>
        <translation>该介质在 %1 秒内没有响应</translation>
    </message>
    <message>
        <source>on a removable medium: %1</source>
        <translation>在可移动介质上：%1</translation>
    </message>
    <message>
        <source>the demo library that came with Lexivox: %1</source>
        <translation>Lexivox 自带的演示单词库：%1</translation>
    </message>
    <message>
        <source>your own: %1</source>
        <translation>您自己的：%1</translation>
    </message>
    <message numerus="yes">
        <source>%1 — %n word(s)</source>
        <translation>
            <numerusform>%1 — %n 个单词</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — cannot be used: %2</source>
        <translation>%1 — 无法使用：%2</translation>
    </message>
    <message>
        <source>%1 — not readable: %2</source>
        <translation>%1 — 无法读取：%2</translation>
    </message>
    <message>
        <source>Choose the word library to study:</source>
        <translation>请选择要学习的单词库：</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open another folder…</source>
        <translation>打开其他文件夹……</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Looking at removable media…</source>
        <translation>正在查看可移动介质……</translation>
    </message>
    <message>
        <source>No word library was found: none among your own, on a removable medium or installed with Lexivox. Choose the folder of one with &quot;Open another folder…&quot;.</source>
        <translation>没有找到单词库：您自己的文件夹中、可移动介质上和 Lexivox 自带的都没有。请用“打开其他文件夹……”选择一个单词库文件夹。</translation>
    </message>
    <message>
        <source>Lexivox is already running on the word library in %1 (%2).</source>
        <translation>Lexivox 已经在使用 %1 中的单词库（%2）。</translation>
    </message>
    <message>
        <source>The word library in %1 is in use by another program (%2); Lexivox can use it once that one ends.</source>
        <translation>%1 中的单词库正被另一个程序使用（%2）；它结束后 Lexivox 才能使用。</translation>
    </message>
    <message>
        <source>the library folder %1 cannot be locked (%2): the lock is taken on its file %3 instead</source>
        <translation>无法锁定单词库文件夹 %1（%2）：改为锁定其中的文件 %3</translation>
    </message>
    <message>
        <source>the library folder %1 cannot be locked (%2): the lock file %3 holds only for this user on this machine</source>
        <translation>无法锁定单词库文件夹 %1（%2）：锁文件 %3 只对本机上的当前用户有效</translation>
    </message>
    <message>
        <source>the library folder %1 cannot be locked (%2): this read-only run takes no lock</source>
        <translation>无法锁定单词库文件夹 %1（%2）：这次只读运行不加锁</translation>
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
        <translation>图片</translation>
    </message>
    <message>
        <source>recording</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>the picture of %1 (%2) cannot be decoded: %3</source>
        <translation>%1（%2）的图片无法解码：%3</translation>
    </message>
    <message>
        <source>the recording of %1 (%2) cannot be played: %3</source>
        <translation>%1（%2）的录音无法播放：%3</translation>
    </message>
    <message>
        <source>save it again as a JPEG picture</source>
        <translation>请重新保存为 JPEG 图片</translation>
    </message>
    <message>
        <source>save it again as a WAV recording</source>
        <translation>请重新保存为 WAV 录音</translation>
    </message>
    <message>
        <source>belongs to no word; the build leaves it out</source>
        <translation>不属于任何单词；生成时不包括它</translation>
    </message>
    <message>
        <source>belongs to no word</source>
        <translation>不属于任何单词</translation>
    </message>
    <message>
        <source>belongs to no word; it looks meant for %1 (%2), whose English text differs in the blanks at its ends</source>
        <translation>不属于任何单词；它似乎是给 %1（%2）的，但该单词的英文首尾空格不同</translation>
    </message>
    <message>
        <source>belongs to no word: %1 (%2) has %3, whose name differs from it only in letter case; the build takes that one</source>
        <translation>不属于任何单词：%1（%2）已有 %3，两者的名字只是大小写不同；生成时使用那一个</translation>
    </message>
    <message>
        <source>belongs to no word: %1 (%2) has %3, whose name differs from it only in letter case; the program takes that one</source>
        <translation>不属于任何单词：%1（%2）已有 %3，两者的名字只是大小写不同；程序使用那一个</translation>
    </message>
    <message>
        <source>remove the blanks from the text, or name the file %1</source>
        <translation>请删去文字首尾的空格，或把文件命名为 %1</translation>
    </message>
    <message>
        <source>rename it to %1</source>
        <translation>请改名为 %1</translation>
    </message>
    <message>
        <source>convert it to a JPEG picture named %1</source>
        <translation>请转换为名为 %1 的 JPEG 图片</translation>
    </message>
    <message>
        <source>convert it to a WAV recording named %1</source>
        <translation>请转换为名为 %1 的 WAV 录音</translation>
    </message>
    <message>
        <source>is meant for %1 (%2), but the program finds only %3 files</source>
        <translation>是给 %1（%2）的，但程序只找 %3 文件</translation>
    </message>
    <message>
        <source>%1 has no picture (%2 not found)</source>
        <translation>%1 没有图片（找不到 %2）</translation>
    </message>
    <message>
        <source>%1 has no recording (%2 not found)</source>
        <translation>%1 没有录音（找不到 %2）</translation>
    </message>
    <message>
        <source>lies in clear form, as a run that did not end left it</source>
        <translation>处于未加扰状态，是一次未正常结束的运行留下的</translation>
    </message>
    <message>
        <source>run lexivox-library repair</source>
        <translation>请运行 lexivox-library repair</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>文件是空的</translation>
    </message>
    <message>
        <source>the audio player cannot read it as a WAV recording</source>
        <translation>播放器无法把它作为 WAV 录音读取</translation>
    </message>
    <message>
        <source>the word has no English text, so it has no picture or recording</source>
        <translation>该单词没有英文，因此没有图片和录音</translation>
    </message>
    <message>
        <source>the English text %1 can have no picture or recording (it holds / or \ or a control character, or is . or ..)</source>
        <translation>英文 %1 不能有图片和录音（其中含有 /、\ 或控制字符，或者是 . 或 ..）</translation>
    </message>
    <message>
        <source>the English text %1 is in this unit twice (also at %2)</source>
        <translation>英文 %1 在本单元中出现两次（另一次在 %2）</translation>
    </message>
    <message>
        <source>remove one of them</source>
        <translation>请删除其中一个</translation>
    </message>
    <message>
        <source>%1 line %2</source>
        <translation>%1 第 %2 行</translation>
    </message>
    <message>
        <source>tabs</source>
        <translation>制表符</translation>
    </message>
    <message>
        <source>commas</source>
        <translation>逗号</translation>
    </message>
    <message>
        <source>semicolons</source>
        <translation>分号</translation>
    </message>
    <message>
        <source>the %1 is %2 characters long; at most %3 fit</source>
        <translation>%1 有 %2 个字符；最多只能放下 %3 个</translation>
    </message>
    <message>
        <source>shorten it</source>
        <translation>请缩短</translation>
    </message>
    <message>
        <source>the %1 holds a character beyond U+FFFF, which the database cannot store</source>
        <translation>%1 含有 U+FFFF 以外的字符，数据库无法保存</translation>
    </message>
    <message>
        <source>the header line is missing</source>
        <translation>缺少标题行</translation>
    </message>
    <message>
        <source>save the list as tab-separated text, or name the file %1</source>
        <translation>请把单词表保存为以制表符分隔的文本，或把文件命名为 %1</translation>
    </message>
    <message>
        <source>the line has %1 fields separated by %2; expected %3 separated by %4</source>
        <translation>该行有 %1 个以%2分隔的字段；应为 %3 个以%4分隔的字段</translation>
    </message>
    <message>
        <source>write a tab inside a text as \t</source>
        <translation>文字中的制表符请写成 \t</translation>
    </message>
    <message>
        <source>put a text holding %1 in double quotes</source>
        <translation>含有%1的文字请放在双引号中</translation>
    </message>
    <message>
        <source>book name</source>
        <translation>教材名</translation>
    </message>
    <message>
        <source>unit caption</source>
        <translation>单元标题</translation>
    </message>
    <message>
        <source>English text</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Chinese text</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>%1 is %2; expected a whole number from 1 on</source>
        <translation>%1 是 %2；应为从 1 开始的整数</translation>
    </message>
    <message>
        <source>more than %1 books</source>
        <translation>超过 %1 本教材</translation>
    </message>
    <message>
        <source>book number %1 is named %2 here but %3 at %4</source>
        <translation>教材号 %1 在这里名为 %2，但在 %4 名为 %3</translation>
    </message>
    <message>
        <source>give every line of one book the same name</source>
        <translation>同一教材的每一行请用相同的名称</translation>
    </message>
    <message>
        <source>more than %1 units</source>
        <translation>超过 %1 个单元</translation>
    </message>
    <message>
        <source>unit number %1 of book %2 is named %3 here but %4 before</source>
        <translation>教材 %2 的单元号 %1 在这里名为 %3，但之前名为 %4</translation>
    </message>
    <message>
        <source>give every line of one unit the same caption</source>
        <translation>同一单元的每一行请用相同的标题</translation>
    </message>
    <message>
        <source>book %1 has more than %2 words</source>
        <translation>教材 %1 的单词超过 %2 个</translation>
    </message>
    <message>
        <source>no words after the header line</source>
        <translation>标题行后没有单词</translation>
    </message>
    <message>
        <source>add one line per word: book, unit, english, chinese</source>
        <translation>请每个单词写一行：book、unit、english、chinese</translation>
    </message>
    <message>
        <source>cannot read: %1</source>
        <translation>无法读取：%1</translation>
    </message>
    <message>
        <source>the line is not valid UTF-8 text</source>
        <translation>该行不是有效的 UTF-8 文本</translation>
    </message>
    <message>
        <source>save library.ini as UTF-8</source>
        <translation>请把 library.ini 保存为 UTF-8</translation>
    </message>
    <message>
        <source>found the section %1; the only section is [library]</source>
        <translation>发现小节 %1；唯一的小节是 [library]</translation>
    </message>
    <message>
        <source>found %1; expected key=value</source>
        <translation>发现 %1；应为 key=value</translation>
    </message>
    <message>
        <source>a key before the [library] section</source>
        <translation>[library] 小节之前有键</translation>
    </message>
    <message>
        <source>start the file with the line [library]</source>
        <translation>请以 [library] 一行开始文件</translation>
    </message>
    <message>
        <source>caption</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>found the key %1; the keys are caption, lastBook and lastUnit</source>
        <translation>发现键 %1；可用的键是 caption、lastBook 和 lastUnit</translation>
    </message>
    <message>
        <source>lastBook=%1 names no book; words.tsv has %2</source>
        <translation>lastBook=%1 不是任何教材；words.tsv 中有 %2 本</translation>
    </message>
    <message>
        <source>the program starts on that book</source>
        <translation>程序从该教材开始</translation>
    </message>
    <message>
        <source>lastUnit=%1 names no unit of book %2 %3, which has %4</source>
        <translation>lastUnit=%1 不是教材 %2 %3 的单元，该教材有 %4 个单元</translation>
    </message>
    <message>
        <source>is not a folder</source>
        <translation>不是文件夹</translation>
    </message>
    <message>
        <source>%1 row %2</source>
        <translation>%1 第 %2 行</translation>
    </message>
    <message>
        <source>the table %1 does not exist</source>
        <translation>表 %1 不存在</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>has no column %1 (its columns: %2)</source>
        <translation>没有列 %1（它的列：%2）</translation>
    </message>
    <message>
        <source>is not a Jet database</source>
        <translation>不是 Jet 数据库</translation>
    </message>
    <message>
        <source>a Jet 3 database; its texts are read in code page %1: %2</source>
        <translation>Jet 3 数据库；其文字按代码页 %1 读取：%2</translation>
    </message>
    <message>
        <source>library/codePage in lexivox.ini forces another</source>
        <translation>lexivox.ini 中的 library/codePage 指定了另一个代码页</translation>
    </message>
    <message>
        <source>the library password does not open the database</source>
        <translation>单词库密码打不开数据库</translation>
    </message>
    <message>
        <source>give the password with --password, or put it into lexivox.ini beside the database (key library/password)</source>
        <translation>请用 --password 给出密码，或写入数据库旁的 lexivox.ini（键 library/password）</translation>
    </message>
    <message>
        <source>has no rows; the program reads its first</source>
        <translation>没有行；程序读取其第一行</translation>
    </message>
    <message>
        <source>book %1 %2</source>
        <translation>教材 %1 %2</translation>
    </message>
    <message>
        <source>%1, unit %2</source>
        <translation>%1，单元 %2</translation>
    </message>
    <message>
        <source>has more than 32767 units</source>
        <translation>单元超过 32767 个</translation>
    </message>
    <message>
        <source>has no units; choosing it shows an empty unit list</source>
        <translation>没有单元；选择它时单元列表为空</translation>
    </message>
    <message>
        <source>%1, unit %2 %3</source>
        <translation>%1，单元 %2 %3</translation>
    </message>
    <message>
        <source>%1, word %2</source>
        <translation>%1，单词 %2</translation>
    </message>
    <message>
        <source>%1, word %2 %3</source>
        <translation>%1，单词 %2 %3</translation>
    </message>
    <message>
        <source>has no words; choosing it shows an empty word area</source>
        <translation>没有单词；选择它时单词区为空</translation>
    </message>
    <message>
        <source>the program opens that book on its unit 1 all the same</source>
        <translation>程序仍然从该教材的第 1 单元打开</translation>
    </message>
    <message>
        <source>holds no %1</source>
        <translation>没有 %1</translation>
    </message>
    <message>
        <source>Lexivox is running on this library: its database and the current word&apos;s media lie clear until it ends</source>
        <translation>Lexivox 正在使用这个单词库：在它结束之前，数据库和当前单词的媒体处于未加扰状态</translation>
    </message>
    <message>
        <source>%1 (%2) has %3 too; the build takes that one</source>
        <translation>%1（%2）还有 %3；生成时使用那一个</translation>
    </message>
    <message>
        <source>remove the file that is not meant</source>
        <translation>请删除不需要的文件</translation>
    </message>
    <message>
        <source>is meant for %1 (%2), but the build does not take .%3 files</source>
        <translation>是给 %1（%2）的，但生成不接受 .%3 文件</translation>
    </message>
    <message>
        <source>the recording of %1 (%2): %3</source>
        <translation>%1（%2）的录音：%3</translation>
    </message>
    <message>
        <source>convert it to MP3, Ogg, FLAC or WAV first</source>
        <translation>请先转换为 MP3、Ogg、FLAC 或 WAV</translation>
    </message>
    <message>
        <source>the build leaves it out; save it again as a JPEG or PNG picture</source>
        <translation>生成时不包括它；请重新保存为 JPEG 或 PNG 图片</translation>
    </message>
    <message>
        <source>is %1 pixels wide in %2, which shows about %3: its end is cut off</source>
        <translation>用 %2 显示时宽 %1 像素，而该处大约只能显示 %3：末尾被截掉</translation>
    </message>
    <message>
        <source>wraps to %1 lines in %2, which is %3 pixels high: line %4 is cut off</source>
        <translation>在 %2 中折成 %1 行，而该处高 %3 像素：第 %4 行被截掉</translation>
    </message>
    <message>
        <source>is %1 pixels wide in %2, which is %3 pixels wide: it is cut off at the sides</source>
        <translation>用 %2 显示时宽 %1 像素，而该处宽 %3 像素：两侧被截掉</translation>
    </message>
    <message>
        <source>the %1 %2 %3</source>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>book %1</source>
        <translation>教材 %1</translation>
    </message>
    <message>
        <source>book %1, unit %2</source>
        <translation>教材 %1，单元 %2</translation>
    </message>
    <message>
        <source>%1 holds no %2</source>
        <translation>%1 中没有 %2</translation>
    </message>
    <message>
        <source>%1 exists already; choose a new file name</source>
        <translation>%1 已经存在；请换一个新文件名</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 is not a Jet database</source>
        <translation>%1 不是 Jet 数据库</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>Lexivox is running on the library in %1; close it first</source>
        <translation>Lexivox 正在使用 %1 中的单词库；请先关闭它</translation>
    </message>
    <message>
        <source>the library in %1 is used read-only (%2); nothing was changed</source>
        <translation>%1 中的单词库只能只读使用（%2）；没有做任何修改</translation>
    </message>
    <message>
        <source>%1 would not start: %2 errors; the library was not changed</source>
        <translation>%1 无法启动：%2 个错误；单词库没有被修改</translation>
    </message>
    <message>
        <source>cannot rename %1 to %2</source>
        <translation>无法把 %1 改名为 %2</translation>
    </message>
    <message>
        <source>cannot put the new database in place as %1</source>
        <translation>无法把新数据库放到 %1</translation>
    </message>
    <message>
        <source>there is no book %1; the library has %2 books: %3</source>
        <translation>没有教材 %1；单词库有 %2 本教材：%3</translation>
    </message>
    <message>
        <source>book %1 %2 has no unit %3; its %4 units are: %5</source>
        <translation>教材 %1 %2 没有单元 %3；它的 %4 个单元是：%5</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>%1 exists and is not an empty folder; export writes only into a new or empty folder</source>
        <translation>%1 已存在且不是空文件夹；导出只写入新的或空的文件夹</translation>
    </message>
    <message>
        <source>%1 cannot be read as a library; nothing was exported</source>
        <translation>%1 无法作为单词库读取；没有导出任何内容</translation>
    </message>
    <message>
        <source>the value %1 is not exported: the build does not write it</source>
        <translation>值 %1 没有导出：生成不会写入它</translation>
    </message>
    <message>
        <source>cannot create the folder</source>
        <translation>无法创建文件夹</translation>
    </message>
    <message>
        <source>has no units; words.tsv holds only books with words, so the rebuilt library will not have it</source>
        <translation>没有单元；words.tsv 只包含有单词的教材，因此重新生成的单词库中不会有它</translation>
    </message>
    <message>
        <source>book %1 %2, unit %3 %4</source>
        <translation>教材 %1 %2，单元 %3 %4</translation>
    </message>
    <message>
        <source>has no words; words.tsv holds only units with words, so the rebuilt library will not have it</source>
        <translation>没有单词；words.tsv 只包含有单词的单元，因此重新生成的单词库中不会有它</translation>
    </message>
    <message>
        <source>lastBook=%1, lastUnit=%2 as the library holds them; the build takes numbers from 1 on</source>
        <translation>lastBook=%1、lastUnit=%2 按单词库中的值导出；生成只接受从 1 开始的数字</translation>
    </message>
    <message>
        <source>cannot be read; not exported</source>
        <translation>无法读取；没有导出</translation>
    </message>
    <message>
        <source>is no %1 the program can use; exported as it is as %2/%3</source>
        <translation>不是程序能用的 %1；按原样导出为 %2/%3</translation>
    </message>
    <message>
        <source>is a %1 picture, not a JPEG; exported as %2/%3</source>
        <translation>是 %1 图片，不是 JPEG；导出为 %2/%3</translation>
    </message>
    <message>
        <source>JPEG %1x%2 copied</source>
        <translation>已复制 JPEG %1x%2</translation>
    </message>
    <message>
        <source>cannot be written as JPEG: %1</source>
        <translation>无法写成 JPEG：%1</translation>
    </message>
    <message>
        <source>%1 %2x%3</source>
        <translation>%1 %2x%3</translation>
    </message>
    <message>
        <source> shrunk to %1x%2</source>
        <translation>，缩小为 %1x%2</translation>
    </message>
    <message>
        <source> converted to JPEG</source>
        <translation>，已转换为 JPEG</translation>
    </message>
    <message>
        <source>WAV copied</source>
        <translation>已复制 WAV</translation>
    </message>
    <message>
        <source>%1 recordings (as phones save them) cannot be read</source>
        <translation>无法读取 %1 录音（手机保存的格式）</translation>
    </message>
    <message>
        <source>the audio player cannot load it and libsndfile cannot read it: %1</source>
        <translation>播放器无法加载它，libsndfile 也无法读取：%1</translation>
    </message>
    <message>
        <source>libsndfile cannot read it: %1</source>
        <translation>libsndfile 无法读取：%1</translation>
    </message>
    <message>
        <source>it holds no sound</source>
        <translation>其中没有声音</translation>
    </message>
    <message>
        <source>Lexivox is running on the library in %1; close it first, it puts its files back itself</source>
        <translation>Lexivox 正在使用 %1 中的单词库；请先关闭它，它会自己把文件恢复原状</translation>
    </message>
    <message>
        <source>espeak-ng could not be started (is its voice data installed?)</source>
        <translation>无法启动 espeak-ng（是否安装了语音数据？）</translation>
    </message>
    <message>
        <source>espeak-ng has no English voice</source>
        <translation>espeak-ng 没有英语语音</translation>
    </message>
    <message>
        <source>espeak-ng could not speak %1</source>
        <translation>espeak-ng 无法朗读 %1</translation>
    </message>
    <message>
        <source>espeak-ng gave no sound for %1</source>
        <translation>espeak-ng 没有为 %1 发出声音</translation>
    </message>
    <message>
        <source>--unit needs --book</source>
        <translation>--unit 需要 --book</translation>
    </message>
    <message>
        <source>there is no book %1; the library has %2</source>
        <translation>没有教材 %1；单词库有 %2 本</translation>
    </message>
    <message>
        <source>book %1 %2 has no unit %3; it has %4</source>
        <translation>教材 %1 %2 没有单元 %3；它有 %4 个</translation>
    </message>
    <message>
        <source>the library has no units to print</source>
        <translation>单词库没有可打印的单元</translation>
    </message>
    <message>
        <source>Word sheet</source>
        <translation>单词表</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>%1 cannot be read as a library</source>
        <translation>%1 无法作为单词库读取</translation>
    </message>
    <message>
        <source>%1 %2 Hz, %3, %4 s converted to 16-bit WAV</source>
        <translation>%1 %2 Hz、%3、%4 秒，已转换为 16 位 WAV</translation>
    </message>
    <message numerus="yes">
        <source>%n channel(s)</source>
        <translation>
            <numerusform>%n 个声道</numerusform>
        </translation>
    </message>
    <message>
        <source>save the list as UTF-8 (&quot;CSV UTF-8&quot; or &quot;Unicode text&quot; in the spreadsheet&apos;s Save As) or name its encoding with --encoding</source>
        <translation>请把单词表保存为 UTF-8（在电子表格的“另存为”中选“CSV UTF-8”或“Unicode 文本”），或用 --encoding 指明其编码</translation>
    </message>
    <message>
        <source>the text is not valid %1 (%2)</source>
        <translation>文本不是有效的 %1（%2）</translation>
    </message>
    <message>
        <source>as --encoding asks</source>
        <translation>按 --encoding 的要求</translation>
    </message>
    <message>
        <source>--encoding says so</source>
        <translation>--encoding 指定如此</translation>
    </message>
    <message>
        <source>its byte order mark says %1%2</source>
        <translation>其字节顺序标记表明是 %1%2</translation>
    </message>
    <message>
        <source>, big-endian</source>
        <translation>，大端序</translation>
    </message>
    <message>
        <source>, little-endian</source>
        <translation>，小端序</translation>
    </message>
    <message>
        <source>the text holds NUL bytes, as UTF-16 without a byte order mark does</source>
        <translation>文本中含有 NUL 字节，没有字节顺序标记的 UTF-16 就是这样</translation>
    </message>
    <message>
        <source>save it with a byte order mark, or give --encoding utf-16</source>
        <translation>请带字节顺序标记保存，或给出 --encoding utf-16</translation>
    </message>
    <message>
        <source>it is plain ASCII, which reads the same in every encoding</source>
        <translation>它是纯 ASCII，在任何编码下读起来都一样</translation>
    </message>
    <message>
        <source>the whole file is valid UTF-8</source>
        <translation>整个文件是有效的 UTF-8</translation>
    </message>
    <message>
        <source>it is not valid UTF-8 (from line %1), the whole file decodes as GB18030 and %2 of its %3 two-byte characters lie in A1-FE as Chinese text does</source>
        <translation>它不是有效的 UTF-8（从第 %1 行起），整个文件可按 GB18030 解码，且其 %3 个双字节字符中有 %2 个像中文文本一样落在 A1-FE 之间</translation>
    </message>
    <message>
        <source>nor GBK/GB18030 (line %1 does not decode)</source>
        <translation>也不是 GBK/GB18030（第 %1 行无法解码）</translation>
    </message>
    <message>
        <source>and does not look like GBK: only %1 of its %2 two-byte characters lie in A1-FE, as Chinese text&apos;s do; it may be a Western &quot;ANSI&quot; text</source>
        <translation>也不像 GBK：其 %2 个双字节字符中只有 %1 个像中文文本那样落在 A1-FE 之间；它可能是西文“ANSI”文本</translation>
    </message>
    <message>
        <source>the text is not valid UTF-8 %1</source>
        <translation>文本不是有效的 UTF-8，%1</translation>
    </message>
    <message>
        <source>a quoted field holds a line break, or lacks its closing quote</source>
        <translation>带引号的字段中含有换行，或缺少结尾的引号</translation>
    </message>
    <message>
        <source>every word must stay on one line: remove the line break from the cell</source>
        <translation>每个单词必须写在一行里：请删除单元格中的换行</translation>
    </message>
    <message>
        <source>holds both %1 and %2</source>
        <translation>同时含有 %1 和 %2</translation>
    </message>
    <message>
        <source>keep the one to build from</source>
        <translation>请只保留用来生成的那一个</translation>
    </message>
    <message>
        <source>there is no word list: neither %1 nor %2 exists</source>
        <translation>没有单词表：%1 和 %2 都不存在</translation>
    </message>
    <message>
        <source>write the words into %1, or save them from a spreadsheet as %2</source>
        <translation>请把单词写进 %1，或从电子表格另存为 %2</translation>
    </message>
    <message>
        <source>found %1; save the list from the spreadsheet as %2</source>
        <translation>找到了 %1；请从电子表格把单词表另存为 %2</translation>
    </message>
    <message>
        <source>a .tsv file</source>
        <translation>是 .tsv 文件</translation>
    </message>
    <message>
        <source>the header line has more of them</source>
        <translation>标题行中这种分隔符更多</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>无法读取：%1</translation>
    </message>
    <message>
        <source>%1 read as %2 (%3), separated by %4 (%5)</source>
        <translation>%1 按 %2 读取（%3），以%4分隔（%5）</translation>
    </message>
    <message>
        <source>%1 holds %2; expected a whole number</source>
        <translation>%1 的值是 %2；应为整数</translation>
    </message>
    <message>
        <source>%1 holds %2; the program reads numbers from -32768 to 32767</source>
        <translation>%1 的值是 %2；程序只能读取 -32768 到 32767 的数</translation>
    </message>
    <message>
        <source>%1 holds a %2; expected a text</source>
        <translation>%1 的值是 %2；应为文字</translation>
    </message>
    <message>
        <source>%1 is empty (NULL); the program needs a value there</source>
        <translation>%1 是空的（NULL）；程序需要一个值</translation>
    </message>
    <message>
        <source>line %1 %2</source>
        <translation>第 %1 行 %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 或 %2</translation>
    </message>
    <message>
        <source>make the first line %1</source>
        <translation>请把第一行写成 %1</translation>
    </message>
    <message>
        <source>line 1 has %1 fields separated by %2; expected book, unit, english, chinese separated by %3</source>
        <translation>第 1 行有 %1 个以%2分隔的字段；应为以%3分隔的 book、unit、english、chinese</translation>
    </message>
    <message>
        <source>there is no header row: the first line is a word (%1)</source>
        <translation>没有表头行：第一行就是一个单词（%1）</translation>
    </message>
    <message>
        <source>insert a first line that names the columns: %1</source>
        <translation>请在最前面加一行列名：%1</translation>
    </message>
    <message>
        <source>column %1 %2</source>
        <translation>第 %1 列 %2</translation>
    </message>
    <message>
        <source>the header names the %1 column more than once: %2</source>
        <translation>表头多次给出“%1”列：%2</translation>
    </message>
    <message>
        <source>keep one of them</source>
        <translation>请只保留其中一个</translation>
    </message>
    <message>
        <source>the header&apos;s %1 names no column</source>
        <translation>表头的%1不是任何列的名称</translation>
    </message>
    <message>
        <source>the columns are book, unit, english and chinese, and optionally bookNumber and unitNumber; &quot;lexivox-library build --help&quot; lists their Chinese names</source>
        <translation>列为 book、unit、english、chinese，可另加 bookNumber 和 unitNumber；“lexivox-library build --help”列出它们的中文名称</translation>
    </message>
    <message>
        <source>the header has no %1 column</source>
        <translation>表头没有“%1”列</translation>
    </message>
    <message>
        <source>add a column named %1</source>
        <translation>请加一列，列名为 %1</translation>
    </message>
    <message>
        <source>the %1 column holds Chinese text: %2; are the columns swapped?</source>
        <translation>“%1”列中是中文：%2；是不是两列写反了？</translation>
    </message>
    <message>
        <source>the %1 column holds none (%2): swap the names %3 and %1 in the header line</source>
        <translation>“%1”列中没有中文（%2）：请在表头行中对调 %3 和 %1 两个列名</translation>
    </message>
    <message>
        <source>the %1 column holds Chinese text: %2</source>
        <translation>“%1”列中是中文：%2</translation>
    </message>
    <message>
        <source>the English text is what the learner types and what names the pictures and recordings</source>
        <translation>英文是学生要输入的内容，图片和录音也按英文命名</translation>
    </message>
    <message>
        <source>the English text %1 is written in Chinese characters</source>
        <translation>英文 %1 是用汉字写的</translation>
    </message>
    <message>
        <source>put the English word in the %1 column and its meaning in the %2 column</source>
        <translation>请把英文单词写在“%1”列，把中文意思写在“%2”列</translation>
    </message>
    <message>
        <source>the %1 column holds no Chinese text: %2</source>
        <translation>“%1”列中没有中文：%2</translation>
    </message>
    <message>
        <source>the learner sees it as the word&apos;s Chinese meaning</source>
        <translation>学生会把它当作单词的中文意思看到</translation>
    </message>
    <message>
        <source>the Chinese text %1 holds no Chinese characters</source>
        <translation>中文 %1 中没有汉字</translation>
    </message>
    <message>
        <source>put the word&apos;s Chinese meaning in the %1 column</source>
        <translation>请把单词的中文意思写在“%1”列</translation>
    </message>
    <message>
        <source>book</source>
        <comment>header column</comment>
        <translation>册</translation>
    </message>
    <message>
        <source>unit</source>
        <comment>header column</comment>
        <translation>单元</translation>
    </message>
    <message>
        <source>english</source>
        <comment>header column</comment>
        <translation>英文</translation>
    </message>
    <message>
        <source>chinese</source>
        <comment>header column</comment>
        <translation>中文</translation>
    </message>
    <message>
        <source>it splits the header line into the columns</source>
        <translation>用它分隔表头行正好得到各列</translation>
    </message>
    <message>
        <source>is named by the Chinese of %1 (%2)</source>
        <translation>是以 %1（%2）的中文命名的</translation>
    </message>
    <message>
        <source>rename it %1</source>
        <translation>请改名为 %1</translation>
    </message>
    <message>
        <source>belongs to no word; its name is close to %1 (%2), which has no %3</source>
        <translation>不属于任何单词；它的名称与 %1（%2）相近，而该单词没有%3</translation>
    </message>
    <message>
        <source>left by an interrupted build of this library</source>
        <translation>由此单词库一次中断的生成留下</translation>
    </message>
    <message>
        <source>this library is being replaced: %1 of %2 moves were made when the build or import stopped; repair puts the new library in place</source>
        <translation>此单词库正在被替换：生成或导入中断时已完成 %2 次移动中的 %1 次；repair 会放入新的单词库</translation>
    </message>
    <message>
        <source>this library is being replaced: %1 of %2 moves were made when the build or import stopped; repair puts the previous library back</source>
        <translation>此单词库正在被替换：生成或导入中断时已完成 %2 次移动中的 %1 次；repair 会恢复原来的单词库</translation>
    </message>
    <message>
        <source>this library is being replaced, and the replacement cannot be finished: %1</source>
        <translation>此单词库正在被替换，而这次替换无法完成：%1</translation>
    </message>
    <message>
        <source>left by an interrupted build or import; the library itself is whole</source>
        <translation>由一次中断的生成或导入留下；单词库本身是完整的</translation>
    </message>
    <message>
        <source>the next build, import-database or repair removes it</source>
        <translation>下一次 build、import-database 或 repair 会删除它</translation>
    </message>
    <message>
        <source>cannot write %1 to the disk: %2</source>
        <translation>无法把 %1 写到磁盘上：%2</translation>
    </message>
    <message>
        <source>cannot keep %1 as %2: %3</source>
        <translation>无法把 %1 保留为 %2：%3</translation>
    </message>
    <message>
        <source>%1 cannot be followed: %2</source>
        <translation>无法按 %1 执行：%2</translation>
    </message>
    <message>
        <source>it is not a file</source>
        <translation>它不是文件</translation>
    </message>
    <message>
        <source>it is not a record this tool wrote</source>
        <translation>它不是本工具写下的记录</translation>
    </message>
    <message>
        <source>the files of %1 do not match the record of its replacement</source>
        <translation>%1 中的文件与其替换记录不符</translation>
    </message>
    <message>
        <source>neither the new nor the previous library in %1 is whole</source>
        <translation>%1 中新的和原来的单词库都不完整</translation>
    </message>
    <message>
        <source>cannot remove %1: %2</source>
        <translation>无法删除 %1：%2</translation>
    </message>
    <message>
        <source>cannot finish the interrupted replacement of the library in %1: %2; nothing was changed</source>
        <translation>无法完成 %1 中单词库中断的替换：%2；未做任何修改</translation>
    </message>
    <message>
        <source>cannot move %1 to %2: %3</source>
        <translation>无法把 %1 移到 %2：%3</translation>
    </message>
    <message>
        <source>finished the interrupted replacement of %1: the new library is in place</source>
        <translation>已完成 %1 中断的替换：新的单词库已就位</translation>
    </message>
    <message>
        <source>undid the interrupted replacement of %1: the previous library is back</source>
        <translation>已撤销 %1 中断的替换：原来的单词库已恢复</translation>
    </message>
    <message>
        <source>cannot remove %1</source>
        <translation>无法删除 %1</translation>
    </message>
    <message>
        <source>removed %1, left by an interrupted build or import</source>
        <translation>已删除 %1（由一次中断的生成或导入留下）</translation>
    </message>
    <message>
        <source>moved %1 into %2 from %3, as the interrupted build would have</source>
        <translation>已把 %1 从 %3 移入 %2，与中断的生成本来要做的一样</translation>
    </message>
    <message>
        <source>removed %1, left by an interrupted build</source>
        <translation>已删除 %1（由一次中断的生成留下）</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>cannot move %1 into %2: %3</source>
        <translation>无法把 %1 移入 %2：%3</translation>
    </message>
    <message>
        <source>cannot move %1 out of the way: %2</source>
        <translation>无法把 %1 移开：%2</translation>
    </message>
    <message>
        <source>the library in %1 is half replaced; run lexivox-library repair</source>
        <translation>%1 中的单词库只替换了一半；请运行 lexivox-library repair</translation>
    </message>
    <message>
        <source>is damaged, but the program does not read it: %1</source>
        <translation>已损坏，但程序不读取它：%1</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between names</comment>
        <translation>、</translation>
    </message>
    <message>
        <source>Unicode (UTF-16)</source>
        <translation>Unicode（UTF-16）</translation>
    </message>
    <message>
        <source>GBK (简体中文 Windows)</source>
        <translation>GBK（简体中文 Windows）</translation>
    </message>
    <message>
        <source>%1, as --encoding says</source>
        <translation>%1，按 --encoding 的指定</translation>
    </message>
    <message>
        <source>UTF-8, marked so at its start, as Excel saves &quot;CSV UTF-8&quot;</source>
        <translation>UTF-8，文件开头带有标记，即 Excel 的“CSV UTF-8”格式</translation>
    </message>
    <message>
        <source>Unicode (UTF-16), as Excel saves &quot;Unicode text&quot;</source>
        <translation>Unicode（UTF-16），即 Excel 的“Unicode 文本”格式</translation>
    </message>
    <message>
        <source>plain English letters (ASCII), which read the same in every encoding</source>
        <translation>纯英文字符（ASCII），在任何编码下读出来都一样</translation>
    </message>
    <message>
        <source>GBK (简体中文 Windows), as Excel and WPS save it in China</source>
        <translation>GBK（简体中文 Windows），即国内 Excel 和 WPS 保存的格式</translation>
    </message>
    <message>
        <source>%1 read as %2; separated by %3</source>
        <translation>%1 的编码：%2；以%3分隔</translation>
    </message>
    <message>
        <source>its format (%1 Hz, %2, %3-bit) is not one that sound cards play, so it is never heard</source>
        <translation>它的格式（%1 Hz，%2，%3 位）不是声卡能播放的格式，所以永远听不到</translation>
    </message>
    <message>
        <source>is %1 pixels wide in %2, which is %3 pixels wide at the window&apos;s smallest zoom: it comes within 5 % of the edge, and a screen that draws it a little larger cuts it off</source>
        <translation>用 %2 显示时宽 %1 像素，而窗口最小缩放下该处宽 %3 像素：离边缘不到 5 %，在画得稍大的屏幕上会被截掉</translation>
    </message>
    <message>
        <source>is %1 pixels high in %2, which is %3 pixels high at the window&apos;s smallest zoom: it comes within 5 % of the edge, and a screen that draws it a little larger cuts it off</source>
        <translation>用 %2 显示时高 %1 像素，而窗口最小缩放下该处高 %3 像素：离边缘不到 5 %，在画得稍大的屏幕上会被截掉</translation>
    </message>
    <message>
        <source>%1 at the window&apos;s smallest zoom</source>
        <translation>%1（在窗口最小缩放下）</translation>
    </message>
    <message>
        <source>the program uses the library read-only</source>
        <translation>程序只以只读方式使用这个词库</translation>
    </message>
    <message>
        <source>the program never makes it clear, so its word shows no picture</source>
        <translation>程序从不把它还原，所以它的单词不显示图片</translation>
    </message>
    <message>
        <source>the program never makes it clear, so its word plays no recording</source>
        <translation>程序从不把它还原，所以它的单词不播放录音</translation>
    </message>
    <message>
        <source>has %1 names (hard links), only %2 of them in this library: %3</source>
        <translation>有 %1 个名称（硬链接），其中只有 %2 个在这个词库里：%3</translation>
    </message>
    <message>
        <source>copy the file into the library instead of linking it</source>
        <translation>请把文件复制到词库里，不要用链接</translation>
    </message>
    <message>
        <source>is %1 bytes, more than the %2 a Jet database can hold; the program refuses it</source>
        <translation>有 %1 字节，超过了 Jet 数据库最多能容纳的 %2；程序拒绝使用它</translation>
    </message>
    <message>
        <source>the picture of %1 (%2) is %3 bytes, more than the %4 the program shows: its word shows no picture</source>
        <translation>%1（%2）的图片有 %3 字节，超过了程序显示的上限 %4：它的单词不显示图片</translation>
    </message>
    <message>
        <source>the recording of %1 (%2) is %3 bytes, more than the %4 the program plays: its word plays no recording</source>
        <translation>%1（%2）的录音有 %3 字节，超过了程序播放的上限 %4：它的单词不播放录音</translation>
    </message>
    <message>
        <source>save it again as a smaller JPEG picture</source>
        <translation>请把它另存为较小的 JPEG 图片</translation>
    </message>
    <message>
        <source>save it again as a shorter WAV recording</source>
        <translation>请把它另存为较短的 WAV 录音</translation>
    </message>
    <message>
        <source>%1 is %2; a library needs at least one book</source>
        <translation>%1 是 %2；单词库至少需要一本教材</translation>
    </message>
    <message>
        <source>has %1 rows, fewer than the %2 books of %3&apos;s %4</source>
        <translation>有 %1 行，少于 %3 的 %4 所说的 %2 本教材</translation>
    </message>
    <message>
        <source>set %1 to the number of books</source>
        <translation>请把 %1 设为教材数</translation>
    </message>
    <message>
        <source>%1 is %2, not one of the books 1..%3</source>
        <translation>%1 是 %2，不在教材 1..%3 之中</translation>
    </message>
    <message>
        <source>%1 names the word table %2, which does not exist</source>
        <translation>%1 指定的单词表 %2 不存在</translation>
    </message>
    <message>
        <source>%1 is %2, but book %3 %4 has %5 units</source>
        <translation>%1 是 %2，但教材 %3 %4 只有 %5 个单元</translation>
    </message>
    <message>
        <source>has %1 rows after the first %2 ones, which the program never shows: %3</source>
        <translation>在前 %2 行之后还有 %1 行，程序从不显示：%3</translation>
    </message>
    <message>
        <source>%1 rows after the first %2 ones are not part of the library and are not exported: %3</source>
        <translation>前 %2 行之后的 %1 行不属于单词库，没有导出：%3</translation>
    </message>
</context>
<context>
    <name>lexivox::core</name>
    <message>
        <source>a folder</source>
        <translation>一个文件夹</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>一个 FIFO（命名管道）</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>一个设备</translation>
    </message>
    <message>
        <source>not a file</source>
        <translation>不是文件</translation>
    </message>
</context>
<context>
    <name>lexivox::editor</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the copy failed</source>
        <translation>复制失败</translation>
    </message>
    <message>
        <source>cannot create the folder</source>
        <translation>无法创建文件夹</translation>
    </message>
    <message>
        <source>Lexivox is using this library; close it there to edit it here.</source>
        <translation>Lexivox 正在使用这个词库；请先在那里关闭它，再在这里编辑。</translation>
    </message>
    <message>
        <source>the library cannot be written</source>
        <translation>这个词库无法写入</translation>
    </message>
    <message>
        <source>Book 1</source>
        <translation>第 1 册</translation>
    </message>
    <message>
        <source>Unit 1</source>
        <translation>第 1 单元</translation>
    </message>
    <message>
        <source>the word list of %1 cannot be read:
%2</source>
        <translation>%1 的词表无法读取：
%2</translation>
    </message>
    <message>
        <source>the word list of %1 is empty</source>
        <translation>%1 的词表是空的</translation>
    </message>
    <message>
        <source>%1 cannot be read as a library:
%2</source>
        <translation>%1 无法作为词库读取：
%2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>%1 is not empty; choose a new or empty folder</source>
        <translation>%1 不是空的；请选择一个新的或空的文件夹</translation>
    </message>
    <message>
        <source>the new library has no folder yet</source>
        <translation>新词库还没有文件夹</translation>
    </message>
    <message>
        <source>%1 is gone; use Save as source folder to write the words elsewhere</source>
        <translation>%1 已不存在；请用“另存为源文件夹”把单词写到别处</translation>
    </message>
    <message>
        <source>Edits Lexivox word libraries and source folders.</source>
        <translation>编辑 Lexivox 词库和源文件夹。</translation>
    </message>
    <message>
        <source>a library folder or a source folder; none: a new library</source>
        <translation>词库文件夹或源文件夹；不给：新建词库</translation>
    </message>
    <message>
        <source>The folder could not be opened.</source>
        <translation>无法打开这个文件夹。</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 ▸ %2</source>
        <translation>%1 ▸ %2</translation>
    </message>
    <message>
        <source>the build takes pictures as JPEG, PNG, WebP, BMP or GIF and recordings as WAV, MP3, Ogg or FLAC</source>
        <translation>生成词库时图片须为 JPEG、PNG、WebP、BMP 或 GIF，录音须为 WAV、MP3、Ogg 或 FLAC</translation>
    </message>
    <message>
        <source>the word has no English text yet; its picture and recording are named by it</source>
        <translation>这个单词还没有英文；它的图片和录音是按英文命名的</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot name a file (a slash, a control character, &quot;.&quot; or &quot;..&quot;): the word can have no picture or recording</source>
        <translation>“%1”不能用作文件名（含有斜杠或控制字符，或者是“.”或“..”）：这个单词不能有图片和录音</translation>
    </message>
    <message>
        <source>this word</source>
        <translation>这个单词</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 is not a picture: %2</source>
        <translation>%1 不是图片：%2</translation>
    </message>
    <message>
        <source>%1 is not a recording: %2</source>
        <translation>%1 不是录音：%2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is larger than the %2 the program shows</source>
        <translation>%1 超过了程序显示的上限 %2</translation>
    </message>
    <message>
        <source>%1 is larger than the %2 the program plays</source>
        <translation>%1 超过了程序播放的上限 %2</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>cannot remove %1</source>
        <translation>无法删除 %1</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::BookTreeModel</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n 个单词</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lexivox::editor::EditorWindow</name>
    <message>
        <source>&amp;Caption:</source>
        <translation>标题(&amp;C)：</translation>
    </message>
    <message>
        <source>&amp;Start book:</source>
        <translation>起始课本(&amp;S)：</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;New library</source>
        <translation>新建词库(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Open library or source folder…</source>
        <translation>打开词库或源文件夹(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save as &amp;library…</source>
        <translation>另存为词库(&amp;L)…</translation>
    </message>
    <message>
        <source>Save as s&amp;ource folder…</source>
        <translation>另存为源文件夹(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Insert word</source>
        <translation>插入单词(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Delete words</source>
        <translation>删除单词(&amp;D)</translation>
    </message>
    <message>
        <source>Move words u&amp;p</source>
        <translation>单词上移(&amp;P)</translation>
    </message>
    <message>
        <source>Move words do&amp;wn</source>
        <translation>单词下移(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Books</source>
        <translation>课本(&amp;B)</translation>
    </message>
    <message>
        <source>Add &amp;book</source>
        <translation>添加课本(&amp;B)</translation>
    </message>
    <message>
        <source>Add &amp;unit</source>
        <translation>添加单元(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>重命名(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>删除(&amp;D)</translation>
    </message>
    <message>
        <source>Move u&amp;p</source>
        <translation>上移(&amp;P)</translation>
    </message>
    <message>
        <source>Move do&amp;wn</source>
        <translation>下移(&amp;W)</translation>
    </message>
    <message>
        <source>Books</source>
        <translation>课本</translation>
    </message>
    <message>
        <source>This library opens read-only: %1 You can still save it elsewhere with Save as library or Save as source folder.</source>
        <translation>这个词库以只读方式打开：%1你仍可以用“另存为词库”或“另存为源文件夹”把它保存到别处。</translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n 个单词</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words; reading found %1</source>
        <translation>
            <numerusform>%n 个单词；读取时发现 %1</numerusform>
        </translation>
    </message>
    <message>
        <source>New library</source>
        <translation>新词库</translation>
    </message>
    <message>
        <source>%1[*] — Lexivox Editor</source>
        <translation>%1[*] — Lexivox 编辑器</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>Insert word</source>
        <translation>插入单词</translation>
    </message>
    <message>
        <source>Delete words</source>
        <translation>删除单词</translation>
    </message>
    <message>
        <source>Cut words</source>
        <translation>剪切单词</translation>
    </message>
    <message>
        <source>Paste words</source>
        <translation>粘贴单词</translation>
    </message>
    <message>
        <source>Book %1</source>
        <translation>第 %1 册</translation>
    </message>
    <message>
        <source>Unit %1</source>
        <translation>第 %1 单元</translation>
    </message>
    <message>
        <source>Lexivox Editor</source>
        <translation>Lexivox 编辑器</translation>
    </message>
    <message>
        <source>This library is read-only.</source>
        <translation>这个词库是只读的。</translation>
    </message>
    <message>
        <source>The library was not saved; what is on the disk is as it was.</source>
        <translation>词库没有保存；磁盘上的文件保持原样。</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>已保存 %1</translation>
    </message>
    <message>
        <source>The library was not saved.</source>
        <translation>词库没有保存。</translation>
    </message>
    <message>
        <source>The source folder was not saved.</source>
        <translation>源文件夹没有保存。</translation>
    </message>
    <message>
        <source>Save as library into folder</source>
        <translation>另存为词库到文件夹</translation>
    </message>
    <message>
        <source>Save as source folder (a new or empty folder)</source>
        <translation>另存为源文件夹（新的或空的文件夹）</translation>
    </message>
    <message>
        <source>Save the changes before closing?</source>
        <translation>关闭前保存修改吗？</translation>
    </message>
    <message>
        <source>Open a library or a source folder</source>
        <translation>打开词库或源文件夹</translation>
    </message>
    <message>
        <source>The folder could not be opened.</source>
        <translation>无法打开这个文件夹。</translation>
    </message>
    <message>
        <source>Edits of this library from %1 were never saved: the editor ended before. Restore them?</source>
        <translation>这个词库在 %1 的修改没有保存：编辑器当时意外结束了。要恢复这些修改吗？</translation>
    </message>
    <message>
        <source>Restore unsaved edits</source>
        <translation>恢复未保存的修改</translation>
    </message>
    <message>
        <source>Findings</source>
        <translation>发现的问题</translation>
    </message>
    <message>
        <source>&amp;Import word list…</source>
        <translation>导入词表(&amp;I)…</translation>
    </message>
    <message>
        <source>Import a word list</source>
        <translation>导入词表</translation>
    </message>
    <message>
        <source>Word lists (*.tsv *.csv *.txt);;All files (*)</source>
        <translation>词表 (*.tsv *.csv *.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>The word list could not be imported.</source>
        <translation>无法导入这个词表。</translation>
    </message>
    <message>
        <source>Import word list</source>
        <translation>导入词表</translation>
    </message>
    <message>
        <source>Another Lexivox Editor window is editing this folder; close it there to edit it here.</source>
        <translation>另一个 Lexivox 编辑器窗口正在编辑这个文件夹；请先在那里关闭它，再在这里编辑。</translation>
    </message>
    <message numerus="yes">
        <source>%n units or books have no words and are not saved. Save the rest?</source>
        <translation>
            <numerusform>有 %n 个单元或课本没有单词，不会被保存。保存其余内容吗？</numerusform>
        </translation>
    </message>
    <message>
        <source>A word list holds a unit only through its words, and a library is built from one. Add a word to keep them:
%1</source>
        <translation>词表只通过单词来记录单元，而词库也是由词表生成的。给它们添加单词才能保留：
%1</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>没有保存任何内容。</translation>
    </message>
    <message>
        <source>Another Lexivox Editor window is editing %1; close it there, or choose another folder.</source>
        <translation>另一个 Lexivox 编辑器窗口正在编辑 %1；请先在那里关闭它，或选择另一个文件夹。</translation>
    </message>
    <message>
        <source>&amp;Try in Lexivox</source>
        <translation>在 Lexivox 中试用(&amp;T)</translation>
    </message>
    <message>
        <source>Opens the learner&apos;s window on the library as it stands, unsaved edits included, without saving it</source>
        <translation>在学生的窗口中打开当前状态的词库（包括未保存的修改），但不保存它</translation>
    </message>
    <message>
        <source>Lexivox could not be opened on the library.</source>
        <translation>无法在 Lexivox 中打开这个词库。</translation>
    </message>
    <message>
        <source>Lexivox shows the library as it stands; what is saved is not touched.</source>
        <translation>Lexivox 显示的是当前状态的词库；已保存的内容不会被改动。</translation>
    </message>
    <message>
        <source>Picture and recording</source>
        <translation>图片和录音</translation>
    </message>
    <message>
        <source>Findings: %1</source>
        <translation>发现的问题：%1</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>In the learner&apos;s window</source>
        <translation>在学生窗口中</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::LearnerPreview</name>
    <message>
        <source>At this screen&apos;s zoom (%1 %), shown to fit</source>
        <translation>按本屏幕的缩放（%1 %），缩放到可见大小</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::LibraryEditor</name>
    <message>
        <source>Edit English</source>
        <translation>编辑英文</translation>
    </message>
    <message>
        <source>Edit Chinese</source>
        <translation>编辑中文</translation>
    </message>
    <message>
        <source>Move words up</source>
        <translation>单词上移</translation>
    </message>
    <message>
        <source>Move words down</source>
        <translation>单词下移</translation>
    </message>
    <message>
        <source>Unit 1</source>
        <translation>第 1 单元</translation>
    </message>
    <message>
        <source>Add book</source>
        <translation>添加课本</translation>
    </message>
    <message>
        <source>Add unit</source>
        <translation>添加单元</translation>
    </message>
    <message>
        <source>Delete book</source>
        <translation>删除课本</translation>
    </message>
    <message>
        <source>Delete unit</source>
        <translation>删除单元</translation>
    </message>
    <message>
        <source>Rename book</source>
        <translation>重命名课本</translation>
    </message>
    <message>
        <source>Rename unit</source>
        <translation>重命名单元</translation>
    </message>
    <message>
        <source>Move book</source>
        <translation>移动课本</translation>
    </message>
    <message>
        <source>Move unit</source>
        <translation>移动单元</translation>
    </message>
    <message>
        <source>Change caption</source>
        <translation>修改标题</translation>
    </message>
    <message>
        <source>Change start book</source>
        <translation>修改起始课本</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::LiveChecks</name>
    <message>
        <source>At this screen&apos;s zoom (%1 %): %2</source>
        <translation>在本屏幕的缩放（%1 %）下：%2</translation>
    </message>
    <message>
        <source>At this screen&apos;s zoom (%1 %) it shows whole; on other screens:</source>
        <translation>在本屏幕的缩放（%1 %）下显示完整；在其他屏幕上：</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::MediaPanel</name>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>选择…</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>朗读</translation>
    </message>
    <message>
        <source>What the microphone hears</source>
        <translation>麦克风听到的声音</translation>
    </message>
    <message>
        <source>The clipboard holds no picture.</source>
        <translation>剪贴板里没有图片。</translation>
    </message>
    <message>
        <source>No word chosen</source>
        <translation>没有选中单词</translation>
    </message>
    <message>
        <source>No picture: drop one here, paste one or choose one</source>
        <translation>没有图片：把图片拖到这里、粘贴或选择一张</translation>
    </message>
    <message>
        <source>No recording</source>
        <translation>没有录音</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 was not taken: %2</source>
        <translation>没有采用 %1：%2</translation>
    </message>
    <message>
        <source>Set picture of %1</source>
        <translation>设置 %1 的图片</translation>
    </message>
    <message>
        <source>Set recording of %1</source>
        <translation>设置 %1 的录音</translation>
    </message>
    <message>
        <source>%1 is the picture of %2; it is converted when saved.</source>
        <translation>%1 现在是 %2 的图片；保存时会转换格式。</translation>
    </message>
    <message>
        <source>%1 is the recording of %2; it is converted when saved.</source>
        <translation>%1 现在是 %2 的录音；保存时会转换格式。</translation>
    </message>
    <message>
        <source>The picture was not taken: %1</source>
        <translation>没有采用这张图片：%1</translation>
    </message>
    <message>
        <source>Paste picture of %1</source>
        <translation>粘贴 %1 的图片</translation>
    </message>
    <message>
        <source>The pasted picture is the picture of %1.</source>
        <translation>粘贴的图片现在是 %1 的图片。</translation>
    </message>
    <message>
        <source>Choose the picture of %1</source>
        <translation>选择 %1 的图片</translation>
    </message>
    <message>
        <source>Choose the recording of %1</source>
        <translation>选择 %1 的录音</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>图片 (%1)</translation>
    </message>
    <message>
        <source>Recordings (%1)</source>
        <translation>录音 (%1)</translation>
    </message>
    <message>
        <source>Remove picture of %1</source>
        <translation>删除 %1 的图片</translation>
    </message>
    <message>
        <source>Remove recording of %1</source>
        <translation>删除 %1 的录音</translation>
    </message>
    <message>
        <source>Nothing was spoken: %1</source>
        <translation>没有生成朗读：%1</translation>
    </message>
    <message>
        <source>Speak %1</source>
        <translation>朗读 %1</translation>
    </message>
    <message>
        <source>%1 was spoken by espeak-ng.</source>
        <translation>已用 espeak-ng 朗读 %1。</translation>
    </message>
    <message>
        <source>Nothing was heard from the microphone.</source>
        <translation>麦克风没有录到声音。</translation>
    </message>
    <message>
        <source>Record %1</source>
        <translation>录制 %1</translation>
    </message>
    <message>
        <source>%1 was recorded.</source>
        <translation>已录好 %1。</translation>
    </message>
    <message>
        <source>No microphone could be opened.</source>
        <translation>无法打开麦克风。</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Recording %1: press Stop when done.</source>
        <translation>正在录制 %1：录完请按“停止”。</translation>
    </message>
    <message>
        <source>Recording %1: %2 seconds</source>
        <translation>正在录制 %1：%2 秒</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::TrialRun</name>
    <message>
        <source>there is no runtime folder to build the library in</source>
        <translation>没有可用于生成词库的运行时文件夹</translation>
    </message>
    <message>
        <source>cannot create a folder in %1: %2</source>
        <translation>无法在 %1 中创建文件夹：%2</translation>
    </message>
    <message>
        <source>cannot start %1: %2</source>
        <translation>无法启动 %1：%2</translation>
    </message>
</context>
<context>
    <name>lexivox::editor::WordTableModel</name>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>Drop a picture on the word, paste one, or choose one in the preview</source>
        <translation>把图片拖到这个单词上、粘贴图片，或在预览中选择图片</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>Click to play the recording</source>
        <translation>点击播放录音</translation>
    </message>
    <message>
        <source>No recording: drop one, record or speak it</source>
        <translation>没有录音：拖入录音文件、录音或用语音合成</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录音</translation>
    </message>
</context>
<context>
    <name>lexivox::folder</name>
    <message>
        <source>%1 says library/readOnly=%2</source>
        <translation>%1 中写有 library/readOnly=%2</translation>
    </message>
    <message>
        <source>%1 says library/readOnly=%2, which is neither true nor false: read-only to be safe</source>
        <translation>%1 中写有 library/readOnly=%2，既不是 true 也不是 false：为安全起见只读使用</translation>
    </message>
    <message>
        <source>%1 is marked read-only</source>
        <translation>%1 被标记为只读</translation>
    </message>
    <message>
        <source>this user may not write %1</source>
        <translation>当前用户无权写入 %1</translation>
    </message>
    <message>
        <source>%1 is on a file system mounted read-only</source>
        <translation>%1 所在的文件系统以只读方式挂载</translation>
    </message>
    <message>
        <source>this user may not write the folder %1</source>
        <translation>当前用户无权写入文件夹 %1</translation>
    </message>
    <message>
        <source>the check of %1 was stopped</source>
        <translation>对 %1 的检查已停止</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation>没有该文件或文件夹</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>文件系统是只读的</translation>
    </message>
    <message>
        <source>the medium cannot be read (input/output error)</source>
        <translation>无法读取该介质（输入/输出错误）</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>它不是文件夹</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是文件夹</translation>
    </message>
    <message>
        <source>too many symbolic links</source>
        <translation>符号链接层数过多</translation>
    </message>
    <message>
        <source>it is in use</source>
        <translation>它正在被使用</translation>
    </message>
    <message>
        <source>only part of the bytes were written</source>
        <translation>只写入了部分字节</translation>
    </message>
    <message>
        <source>Cannot open the library folder %1: %2</source>
        <translation>无法打开单词库文件夹 %1：%2</translation>
    </message>
    <message>
        <source>Cannot open the library folder %1: it is not a folder</source>
        <translation>无法打开单词库文件夹 %1：它不是文件夹</translation>
    </message>
    <message>
        <source>it has %1 names (hard links) but only %2 in the library, so changing it would change a file outside the library</source>
        <translation>它有 %1 个名字（硬链接），但只有 %2 个在单词库中，修改它就会修改单词库以外的文件</translation>
    </message>
    <message>
        <source>a process</source>
        <translation>一个进程</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>进程 %1</translation>
    </message>
    <message>
        <source>%1, process %2</source>
        <translation>%1，进程 %2</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1：不是文件</translation>
    </message>
    <message>
        <source>no handle on the folder</source>
        <translation>没有该文件夹的句柄</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>%1 is not the library&apos;s alone: %2</source>
        <translation>%1 不只属于这个单词库：%2</translation>
    </message>
</context>
<context>
    <name>lexivox::jet</name>
    <message>
        <source>its catalog cannot be read: %1</source>
        <translation>无法读取它的目录：%1</translation>
    </message>
    <message>
        <source>its catalog lacks the columns of a Jet catalog</source>
        <translation>它的目录缺少 Jet 目录应有的列</translation>
    </message>
    <message>
        <source>a row&apos;s parts do not fit in it</source>
        <translation>某一行的各部分超出了该行</translation>
    </message>
    <message>
        <source>The database connection string %1</source>
        <translation>数据库连接字符串%1</translation>
    </message>
    <message>
        <source>does not start with the Jet provider and the database password key</source>
        <translation>没有以 Jet 提供程序和数据库密码键开头</translation>
    </message>
    <message>
        <source>has a badly quoted database password</source>
        <translation>中数据库密码的引号不正确</translation>
    </message>
    <message>
        <source>names no database file</source>
        <translation>没有指定数据库文件</translation>
    </message>
    <message>
        <source>is not in the form the program writes</source>
        <translation>不是本程序所写的格式</translation>
    </message>
    <message>
        <source>table %1: %2</source>
        <translation>表 %1：%2</translation>
    </message>
    <message>
        <source>There is no table %1 in %2</source>
        <translation>%2 中没有表 %1</translation>
    </message>
    <message>
        <source>row %1 cannot be read (%2)</source>
        <translation>无法读取第 %1 行（%2）</translation>
    </message>
    <message>
        <source>column %1 of row %2 cannot be read</source>
        <translation>无法读取第 %2 行的第 %1 列</translation>
    </message>
    <message>
        <source>The recordset source &quot;%1&quot; for %2 is neither a table name nor &quot;select * from TABLE where COLUMN = INTEGER&quot;</source>
        <translation>%2 的记录集来源“%1”既不是表名，也不是“select * from TABLE where COLUMN = INTEGER”</translation>
    </message>
    <message>
        <source>Table %1 of %2 has no column %3</source>
        <translation>%2 的表 %1 中没有列 %3</translation>
    </message>
    <message>
        <source>Column %1 of table %2 in %3 holds no numbers and cannot be compared with %4</source>
        <translation>%3 中表 %2 的列 %1 不是数字，无法与 %4 比较</translation>
    </message>
    <message>
        <source>The database file %1 is damaged: %2</source>
        <translation>数据库文件 %1 已损坏：%2</translation>
    </message>
    <message>
        <source>Unicode (a Jet 4 file)</source>
        <translation>Unicode（Jet 4 文件）</translation>
    </message>
    <message>
        <source>The database file %1 is an Access 2007 or later database, not a Jet 3 or Jet 4 database</source>
        <translation>数据库文件 %1 是 Access 2007 或更高版本的数据库，不是 Jet 3 或 Jet 4 数据库</translation>
    </message>
    <message>
        <source>it is %1 bytes long, shorter than the %2 bytes (%3 pages of %4 bytes) of the smallest Jet %5 file: it is cut short</source>
        <translation>它只有 %1 字节，比最小的 Jet %5 文件的 %2 字节（%3 页，每页 %4 字节）还短：文件被截断了</translation>
    </message>
    <message>
        <source>it is %1 bytes long, but a Jet %2 file is a whole number of pages of %3 bytes (here %4 or %5 bytes): it is cut short, or %6 too long</source>
        <translation>它有 %1 字节，但 Jet %2 文件应是整数页，每页 %3 字节（这里应为 %4 或 %5 字节）：文件被截断了，或多出 %6</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 字节</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>wrong library password for %1</source>
        <translation>%1 的单词库密码不正确</translation>
    </message>
    <message>
        <source>The database file %1 does not exist</source>
        <translation>数据库文件 %1 不存在</translation>
    </message>
    <message>
        <source>The database file %1 is %2, not a file</source>
        <translation>数据库文件 %1 是%2，不是文件</translation>
    </message>
    <message>
        <source>Cannot read the database file %1: %2</source>
        <translation>无法读取数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>Code page %1 for %2 is not one this program knows</source>
        <translation>%2 的代码页 %1 不是本程序认识的代码页</translation>
    </message>
    <message>
        <source>Code page %1 for %2 cannot be read here</source>
        <translation>此处无法按 %2 的代码页 %1 读取</translation>
    </message>
    <message>
        <source>%1 is not a Jet database: %2</source>
        <translation>%1 不是 Jet 数据库：%2</translation>
    </message>
    <message>
        <source>the file is too short</source>
        <translation>文件太短</translation>
    </message>
    <message>
        <source>it does not start with a database header</source>
        <translation>它没有以数据库文件头开始</translation>
    </message>
    <message>
        <source>unknown format version %1</source>
        <translation>未知的格式版本 %1</translation>
    </message>
    <message>
        <source>Cannot write a database header of format version %1</source>
        <translation>无法写入格式版本为 %1 的数据库文件头</translation>
    </message>
    <message>
        <source>The database password must fit in %1 bytes of code page %2</source>
        <translation>数据库密码必须能以代码页 %2 写入 %1 字节之内</translation>
    </message>
    <message>
        <source>The database password is longer than %1 characters</source>
        <translation>数据库密码超过 %1 个字符</translation>
    </message>
    <message>
        <source>The database password may hold only characters of the Basic Multilingual Plane and no NUL</source>
        <translation>数据库密码只能包含基本多文种平面内的字符，且不能包含 NUL</translation>
    </message>
    <message>
        <source>a data page claims %1 row slots</source>
        <translation>一个数据页声称有 %1 个行槽</translation>
    </message>
    <message>
        <source>row slot %1 of a data page points outside its page</source>
        <translation>数据页的第 %1 个行槽指向页外</translation>
    </message>
    <message>
        <source>a row pointer points at the header page</source>
        <translation>一个行指针指向文件头页</translation>
    </message>
    <message>
        <source>a row pointer points at page %1, beyond the end of the file: the file is cut short</source>
        <translation>一个行指针指向第 %1 页，超出了文件末尾：文件被截断了</translation>
    </message>
    <message>
        <source>a row pointer points at page %1, which is not a data page</source>
        <translation>一个行指针指向第 %1 页，而该页不是数据页</translation>
    </message>
    <message>
        <source>a row pointer points at row %1 of page %2, which has %3 rows</source>
        <translation>一个行指针指向第 %2 页的第 %1 行，而该页只有 %3 行</translation>
    </message>
    <message>
        <source>row %1 of page %2 lies outside its page</source>
        <translation>第 %2 页的第 %1 行位于页外</translation>
    </message>
    <message>
        <source>Column %1 was read from a closed recordset</source>
        <translation>从已关闭的记录集中读取了列 %1</translation>
    </message>
    <message>
        <source>Column %1 of table %2 in %3 was read past the last row</source>
        <translation>在最后一行之后读取了 %3 中表 %2 的列 %1</translation>
    </message>
    <message>
        <source>There is no column %1</source>
        <translation>没有列 %1</translation>
    </message>
    <message>
        <source>its definition is said to lie on page %1</source>
        <translation>它的定义据称位于第 %1 页</translation>
    </message>
    <message>
        <source>the definition on page %1 runs in a loop</source>
        <translation>第 %1 页上的定义形成了循环</translation>
    </message>
    <message>
        <source>its definition lies on page %1, beyond the end of the file: the file is cut short</source>
        <translation>它的定义位于第 %1 页，超出了文件末尾：文件被截断了</translation>
    </message>
    <message>
        <source>its definition goes on at page %1, beyond the end of the file: the file is cut short</source>
        <translation>它的定义延续到第 %1 页，超出了文件末尾：文件被截断了</translation>
    </message>
    <message>
        <source>page %1 is not a table definition</source>
        <translation>第 %1 页不是表定义</translation>
    </message>
    <message>
        <source>the definition on page %1 claims %2 indexes</source>
        <translation>第 %1 页上的定义声称有 %2 个索引</translation>
    </message>
    <message>
        <source>the columns of the definition on page %1 run past its end</source>
        <translation>第 %1 页上定义的列超出了定义的末尾</translation>
    </message>
    <message>
        <source>the column names of the definition on page %1 run past its end</source>
        <translation>第 %1 页上定义的列名超出了定义的末尾</translation>
    </message>
    <message>
        <source>page %1 of its page list is not one of its data pages</source>
        <translation>它的页列表中的第 %1 页不是它的数据页</translation>
    </message>
    <message>
        <source>page %1: row slot %2 of a data page points outside its page</source>
        <translation>第 %1 页：数据页的第 %2 个行槽指向页外</translation>
    </message>
    <message>
        <source>page %1: an overflow row leads nowhere</source>
        <translation>第 %1 页：一个溢出行没有指向任何地方</translation>
    </message>
    <message>
        <source>page %1: an overflow row points at page %2, beyond the end of the file: the file is cut short</source>
        <translation>第 %1 页：一个溢出行指向第 %2 页，超出了文件末尾：文件被截断了</translation>
    </message>
    <message>
        <source>page %1: an overflow row points at page %2, which is not one of its data pages</source>
        <translation>第 %1 页：一个溢出行指向第 %2 页，而该页不是它的数据页</translation>
    </message>
    <message>
        <source>page %1: %2</source>
        <translation>第 %1 页：%2</translation>
    </message>
    <message>
        <source>its page list cannot be found: %1</source>
        <translation>找不到它的页列表：%1</translation>
    </message>
    <message>
        <source>page %1 cannot be read</source>
        <translation>无法读取第 %1 页</translation>
    </message>
    <message>
        <source>a page list names page %1, beyond the end of the file (%2 pages): the file is cut short</source>
        <translation>一个页列表列出了第 %1 页，超出了文件末尾（共 %2 页）：文件被截断了</translation>
    </message>
    <message>
        <source>a page list is empty</source>
        <translation>一个页列表是空的</translation>
    </message>
    <message>
        <source>a page list is cut short</source>
        <translation>一个页列表被截断了</translation>
    </message>
    <message>
        <source>a page list is of unknown type %1</source>
        <translation>一个页列表的类型 %1 未知</translation>
    </message>
    <message>
        <source>a page list names bitmap page %1, beyond the end of the file</source>
        <translation>一个页列表列出了位图页 %1，超出了文件末尾</translation>
    </message>
    <message>
        <source>page %1 of a page list is not a bitmap page</source>
        <translation>页列表中的第 %1 页不是位图页</translation>
    </message>
    <message>
        <source>Table %1, row %2: %3 values for %4 columns</source>
        <translation>表 %1，第 %2 行：有 %3 个值，但有 %4 列</translation>
    </message>
    <message>
        <source>Table %1, row %2: the row takes %3 bytes, more than the %4 a page row holds</source>
        <translation>表 %1，第 %2 行：该行需要 %3 字节，超过一页中一行最多能容纳的 %4 字节</translation>
    </message>
    <message>
        <source>Table %1, column %2, row %3</source>
        <translation>表 %1，列 %2，第 %3 行</translation>
    </message>
    <message>
        <source>%1: %2 is not an integer</source>
        <translation>%1：%2 不是整数</translation>
    </message>
    <message>
        <source>%1: %2 is outside %3..%4</source>
        <translation>%1：%2 超出了 %3..%4 的范围</translation>
    </message>
    <message>
        <source>%1: %2 is not text</source>
        <translation>%1：%2 不是文字</translation>
    </message>
    <message>
        <source>%1: the text has %2 characters, more than the column&apos;s %3</source>
        <translation>%1：文字有 %2 个字符，超过该列的 %3 个</translation>
    </message>
    <message>
        <source>: the text has a character outside the Basic Multilingual Plane</source>
        <translation>：文字中有基本多文种平面以外的字符</translation>
    </message>
    <message>
        <source>: the text has a NUL character</source>
        <translation>：文字中有 NUL 字符</translation>
    </message>
    <message>
        <source>: the text starts with a byte order mark</source>
        <translation>：文字以字节顺序标记开头</translation>
    </message>
    <message>
        <source>: binary values are not written</source>
        <translation>：不写入二进制值</translation>
    </message>
    <message>
        <source>a value of type %1</source>
        <translation>%1 类型的值</translation>
    </message>
    <message>
        <source>is empty</source>
        <translation>是空的</translation>
    </message>
    <message>
        <source>is longer than %1 characters</source>
        <translation>超过 %1 个字符</translation>
    </message>
    <message>
        <source>has a character outside the Basic Multilingual Plane</source>
        <translation>含有基本多文种平面以外的字符</translation>
    </message>
    <message>
        <source>has a control character</source>
        <translation>含有控制字符</translation>
    </message>
    <message>
        <source>Table %1</source>
        <translation>表 %1</translation>
    </message>
    <message>
        <source> has no columns</source>
        <translation> 没有列</translation>
    </message>
    <message>
        <source> has more than %1 columns</source>
        <translation> 的列超过 %1 个</translation>
    </message>
    <message>
        <source>%1, column %2</source>
        <translation>%1，列 %2</translation>
    </message>
    <message>
        <source>%1: the column name %2</source>
        <translation>%1：列名%2</translation>
    </message>
    <message>
        <source>%1: the column name is used twice</source>
        <translation>%1：列名用了两次</translation>
    </message>
    <message>
        <source>%1: a text column holds 1 to 255 characters, not %2</source>
        <translation>%1：文字列可容纳 1 到 255 个字符，而不是 %2 个</translation>
    </message>
    <message>
        <source>Table %1 is too large for a database of 2 GB</source>
        <translation>表 %1 太大，超出了 2 GB 数据库的容量</translation>
    </message>
    <message>
        <source>Table %1: the table name %2</source>
        <translation>表 %1：表名%2</translation>
    </message>
    <message>
        <source>Table %1: the table name is used twice</source>
        <translation>表 %1：表名用了两次</translation>
    </message>
    <message>
        <source>The database would be larger than 2 GB</source>
        <translation>数据库将超过 2 GB</translation>
    </message>
    <message>
        <source>Table %1: its columns and their names do not fit in one table definition page</source>
        <translation>表 %1：它的列和列名无法放进一个表定义页</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>code page %1, as the setting says</source>
        <translation>代码页 %1，按设置</translation>
    </message>
    <message>
        <source>code page %1, as the file&apos;s header says</source>
        <translation>代码页 %1，按文件头</translation>
    </message>
    <message>
        <source>GB2312 pairs in its text: %1, %2 of them two or more in a row; they weigh %3 against %4 for the %5 other high bytes</source>
        <translation>文字中的 GB2312 双字节：%1 个，其中 %2 个两个或更多连在一起；它们的权重为 %3，其余 %5 个高位字节的权重为 %4</translation>
    </message>
    <message>
        <source>code page 936 (the header says %1, but %2)</source>
        <translation>代码页 936（文件头说是 %1，但%2）</translation>
    </message>
    <message>
        <source>code page 1252 (the header says %1; %2)</source>
        <translation>代码页 1252（文件头说是 %1；%2）</translation>
    </message>
    <message>
        <source>Table %1, index %2</source>
        <translation>表 %1，索引 %2</translation>
    </message>
    <message>
        <source>%1: there is no such column</source>
        <translation>%1：没有这一列</translation>
    </message>
    <message>
        <source>%1: only an Integer or Long Integer column can have an index</source>
        <translation>%1：只有整型或长整型的列才能建索引</translation>
    </message>
    <message>
        <source>%1: the column has an index already</source>
        <translation>%1：这一列已经有索引</translation>
    </message>
</context>
<context>
    <name>lexivox::library</name>
    <message>
        <source>%1, row %2, column %3</source>
        <translation>%1，第 %2 行，%3 列</translation>
    </message>
    <message>
        <source>%1 holds %2 where a whole number is expected</source>
        <translation>%1 中是 %2，而这里应为整数</translation>
    </message>
    <message>
        <source>%1 holds %2, beyond the range -32768..32767</source>
        <translation>%1 中是 %2，超出了 -32768..32767 的范围</translation>
    </message>
    <message>
        <source>%1 holds a %2 where a text is expected</source>
        <translation>%1 中是 %2 类型的值，而这里应为文字</translation>
    </message>
    <message>
        <source>%1 is NULL</source>
        <translation>%1 为空值（NULL）</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>一个文件夹</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>一个符号链接</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>一个 FIFO（命名管道）</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>一个设备</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1: %2: %3 rows, more than 32767</source>
        <translation>%1：%2：%3 行，超过 32767 行</translation>
    </message>
    <message>
        <source>The database file %1 is %2, not a file</source>
        <translation>数据库文件 %1 是%2，不是文件</translation>
    </message>
    <message>
        <source>The database file %1 does not exist</source>
        <translation>数据库文件 %1 不存在</translation>
    </message>
    <message>
        <source>No recordset to read the library with</source>
        <translation>没有可用来读取单词库的记录集</translation>
    </message>
    <message>
        <source>%1: %2 has no rows</source>
        <translation>%1：%2 中没有任何行</translation>
    </message>
    <message>
        <source>%1: %2 holds %3: a library needs at least one book</source>
        <translation>%1：%2 中是 %3：单词库至少需要一本教材</translation>
    </message>
    <message>
        <source>%1: %2 names book %3, not one of the books 1..%4</source>
        <translation>%1：%2 指定的是教材 %3，不在 1..%4 之中</translation>
    </message>
    <message>
        <source>There is no book %1: the library has %2 books</source>
        <translation>没有教材 %1：单词库共有 %2 本教材</translation>
    </message>
    <message>
        <source>the units of book %1</source>
        <translation>教材 %1 的单元</translation>
    </message>
    <message>
        <source>%1 (book %2)</source>
        <translation>%1（教材 %2）</translation>
    </message>
    <message>
        <source>the words of unit %1 of book %2 (table %3)</source>
        <translation>教材 %2 单元 %1 的单词（表 %3）</translation>
    </message>
    <message>
        <source>%1 (unit %2)</source>
        <translation>%1（单元 %2）</translation>
    </message>
    <message>
        <source>There is no word %1: the unit has %2 words</source>
        <translation>没有第 %1 个单词：本单元共有 %2 个单词</translation>
    </message>
    <message>
        <source>The database file %1 is %2 bytes, more than the %3 a Jet database can hold</source>
        <translation>数据库文件 %1 有 %2 字节，超过 Jet 数据库最多能容纳的 %3 字节</translation>
    </message>
    <message>
        <source>%1: %2 has %3 rows, fewer than the %4 books of %5</source>
        <translation>%1：%2 只有 %3 行，少于 %5 所说的 %4 本教材</translation>
    </message>
</context>
<context>
    <name>lexivox::scrambler</name>
    <message>
        <source>Cannot flip %1: %2</source>
        <translation>无法转换 %1：%2</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>文件是只读的</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>没有该文件</translation>
    </message>
    <message>
        <source>%1 is left as it is: %2</source>
        <translation>%1 保持原样：%2</translation>
    </message>
    <message>
        <source>the file is %1 bytes, more than the %2 the program reads</source>
        <translation>文件有 %1 字节，超过程序读取的上限 %2 字节</translation>
    </message>
</context>
<context>
    <name>lexivox::tools</name>
    <message>
        <source>the database password</source>
        <translation>数据库密码</translation>
    </message>
    <message>
        <source>the word list&apos;s encoding</source>
        <translation>单词表的编码</translation>
    </message>
    <message>
        <source>scale down pictures larger than the window shows sharp</source>
        <translation>缩小超过窗口清晰显示尺寸的图片</translation>
    </message>
    <message>
        <source>speak words without a recording with espeak-ng</source>
        <translation>用 espeak-ng 为没有录音的单词朗读</translation>
    </message>
    <message>
        <source>export only this book</source>
        <translation>只导出这本教材</translation>
    </message>
    <message>
        <source>export only this unit of the book</source>
        <translation>只导出该教材的这个单元</translation>
    </message>
    <message>
        <source>export the units of the book from this one on</source>
        <translation>导出该教材从这个单元开始的各单元</translation>
    </message>
    <message>
        <source>Usage: lexivox-library %1 %2</source>
        <translation>用法：lexivox-library %1 %2</translation>
    </message>
    <message>
        <source>Run &quot;lexivox-library %1 --help&quot; for help.</source>
        <translation>运行“lexivox-library %1 --help”查看帮助。</translation>
    </message>
    <message>
        <source>Usage: lexivox-library COMMAND ARGUMENTS [OPTIONS]</source>
        <translation>用法：lexivox-library 命令 参数 [选项]</translation>
    </message>
    <message>
        <source>Run &quot;lexivox-library --help&quot; for help.</source>
        <translation>运行“lexivox-library --help”查看帮助。</translation>
    </message>
    <message>
        <source>unknown encoding %1; the encodings are %2</source>
        <translation>未知编码 %1；可用的编码是 %2</translation>
    </message>
    <message>
        <source>converted %1</source>
        <translation>已转换 %1</translation>
    </message>
    <message>
        <source>spoken by espeak-ng (%1): %2</source>
        <translation>由 espeak-ng 朗读（%1）：%2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>%1 is a library folder</source>
        <translation>%1 是单词库文件夹</translation>
    </message>
    <message>
        <source>%1 is a source folder</source>
        <translation>%1 是源文件夹</translation>
    </message>
    <message>
        <source>%1 is neither a library folder (no %2) nor a source folder (no %3)</source>
        <translation>%1 既不是单词库文件夹（没有 %2），也不是源文件夹（没有 %3）</translation>
    </message>
    <message>
        <source>Nothing to repair: every file of %1 is scrambled</source>
        <translation>无需修复：%1 中的每个文件都已加扰</translation>
    </message>
    <message>
        <source>scrambled %1</source>
        <translation>已加扰 %1</translation>
    </message>
    <message>
        <source>--%1 needs a number from 1 on, not %2</source>
        <translation>--%1 需要从 1 开始的数字，而不是 %2</translation>
    </message>
    <message>
        <source>--unit needs --book</source>
        <translation>--unit 需要 --book</translation>
    </message>
    <message>
        <source>wrote %1: %2 pages</source>
        <translation>已写入 %1：%2 页</translation>
    </message>
    <message>
        <source>--unit and --from-unit need --book</source>
        <translation>--unit 和 --from-unit 需要 --book</translation>
    </message>
    <message>
        <source>--unit and --from-unit exclude each other</source>
        <translation>--unit 和 --from-unit 不能同时使用</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>没有给出命令</translation>
    </message>
    <message>
        <source>show the help</source>
        <translation>显示帮助</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>显示版本</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>未知命令 %1</translation>
    </message>
    <message>
        <source>%1 takes %2 arguments, %3 given</source>
        <translation>%1 需要 %2 个参数，给出了 %3 个</translation>
    </message>
    <message>
        <source>Usage: lexivox-library COMMAND ARGUMENTS [OPTIONS]

Builds, checks, repairs and exports Lexivox word libraries.

Commands:
  build SOURCE_DIR LIBRARY_DIR      build a library folder from a source folder
  check FOLDER                      report every problem of a library or source folder
  repair LIBRARY_DIR                scramble again what a crashed run left clear
  export LIBRARY_DIR SOURCE_DIR     turn a library back into a source folder
  export-database LIBRARY_DIR FILE  write a clear copy of the database for Access
  import-database LIBRARY_DIR FILE  check an edited database and put it in place
  sheet LIBRARY_DIR OUT.pdf         print the words of a library as an A4 word sheet
  tables FILE                       list the user tables of a database file
  dump FILE TABLE                   print a table as tab-separated text

Run &quot;lexivox-library COMMAND --help&quot; for the details of a command.

Options:
  --help      show this text
  --version   show the version

Exit status: 0 on success, 1 when the command fails (for check: any warning
or error), 2 for a wrong command line.
</source>
        <translation>用法：lexivox-library 命令 参数 [选项]

生成、检查、修复和导出 Lexivox 单词库。

命令：
  build SOURCE_DIR LIBRARY_DIR      从源文件夹生成单词库文件夹
  check FOLDER                      报告单词库或源文件夹的所有问题
  repair LIBRARY_DIR                重新加扰异常结束的运行留下的未加扰文件
  export LIBRARY_DIR SOURCE_DIR     把单词库转回源文件夹
  export-database LIBRARY_DIR FILE  为 Access 写出数据库的未加扰副本
  import-database LIBRARY_DIR FILE  检查编辑过的数据库并放回原处
  sheet LIBRARY_DIR OUT.pdf         把单词库的单词打印成 A4 单词表
  tables FILE                       列出数据库文件的用户表
  dump FILE TABLE                   以制表符分隔的文本输出一个表

运行“lexivox-library 命令 --help”查看各命令的详细说明。

选项：
  --help      显示本说明
  --version   显示版本

退出状态：成功为 0，命令失败为 1（对于 check：有任何警告或错误），
命令行有误为 2。
</translation>
    </message>
    <message>
        <source>Usage: lexivox-library sheet LIBRARY_DIR OUT.pdf [--book N [--unit M]] [--password P]

Writes a printable word sheet of the library in LIBRARY_DIR to OUT.pdf: A4
pages, each unit starting on a page of its own with the book and unit as
caption, then every word of the unit, 12 to a page, with its picture, its
English text and its Chinese meaning in the fonts of the study window. The
pages are numbered. The library is only read.

Options:
  --book N       only book N (numbered from 1, as in the program&apos;s list)
  --unit M       only unit M of that book
  --password P   the database password; default: library/password of
                 lexivox.ini in LIBRARY_DIR, then beside the program
  --help         show this text
</source>
        <translation>用法：lexivox-library sheet LIBRARY_DIR OUT.pdf [--book N [--unit M]] [--password P]

把 LIBRARY_DIR 中单词库的可打印单词表写到 OUT.pdf：A4 页面，每个单元从
新的一页开始，以教材和单元为标题，然后是该单元的每个单词，每页 12 个，
配有图片、英文和中文意思，使用学习窗口的字体。页面有页码。只读取单词库。

选项：
  --book N       只打印教材 N（从 1 开始编号，与程序中的列表相同）
  --unit M       只打印该教材的单元 M
  --password P   数据库密码；默认：LIBRARY_DIR 中 lexivox.ini 的
                 library/password，其次是程序自带的设置
  --help         显示本说明
</translation>
    </message>
    <message>
        <source>Usage: lexivox-library export-database LIBRARY_DIR FILE

Writes a clear copy of the library&apos;s database to FILE (which must not exist),
to be opened and edited in Access. The library is only read. The copy keeps
the library&apos;s database password.

Options:
  --help   show this text
</source>
        <translation>用法：lexivox-library export-database LIBRARY_DIR FILE

把单词库数据库的未加扰副本写到 FILE（FILE 必须不存在），以便在 Access 中
打开和编辑。只读取单词库。副本保留单词库的数据库密码。

选项：
  --help   显示本说明
</translation>
    </message>
    <message>
        <source>the code page of a Jet 3 file&apos;s text</source>
        <translation>Jet 3 文件文字的代码页</translation>
    </message>
    <message>
        <source>say which code page the text is read in and why</source>
        <translation>说明按哪个代码页读取文字以及原因</translation>
    </message>
    <message>
        <source>--code-page needs a code page number, not %1</source>
        <translation>--code-page 需要代码页编号，而不是 %1</translation>
    </message>
    <message>
        <source>Built %1: %2, %3, %4, %5, %6</source>
        <translation>已生成 %1：%2、%3、%4、%5、%6</translation>
    </message>
    <message numerus="yes">
        <source>%n book(s)</source>
        <translation>
            <numerusform>%n 本教材</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unit(s)</source>
        <translation>
            <numerusform>%n 个单元</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n word(s)</source>
        <translation>
            <numerusform>%n 个单词</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n picture(s)</source>
        <translation>
            <numerusform>%n 张图片</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n recording(s)</source>
        <translation>
            <numerusform>%n 段录音</numerusform>
        </translation>
    </message>
    <message>
        <source>Exported %1 into %2: %3, %4, %5, %6, %7</source>
        <translation>已把 %1 导出到 %2：%3、%4、%5、%6、%7</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>the password is longer than %1 characters</source>
        <translation>密码超过 %1 个字符</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>Licence: GPL-3.0-or-later (the GNU General Public License, version 3 or later); there is no warranty.</source>
        <translation>许可证：GPL-3.0-or-later（GNU 通用公共许可证第 3 版或任何更高版本）；不提供任何担保。</translation>
    </message>
    <message>
        <source>Lexivox or the tool is at work on the library in %1; let it end first</source>
        <translation>Lexivox 或本工具正在处理 %1 中的单词库；请等它结束</translation>
    </message>
    <message>
        <source>cannot write the lock file %1</source>
        <translation>无法写入锁文件 %1</translation>
    </message>
    <message>
        <source>Usage: lexivox-library repair LIBRARY_DIR

Scrambles the database file and every picture and recording that a run of
the program which did not end left in clear form, and lists what it changed.
A file&apos;s form is judged by its first bytes (database, JPEG, RIFF); files of
any other content are left alone. Nothing else is changed.

First it finishes a build or import-database that was stopped while it
replaced the library: the library becomes wholly the new one (or wholly the
old one, when the new one is not complete), and the work folder goes.

Refused while the program runs on that library, and on a library that may
not be written.

Options:
  --help   show this text
</source>
        <translation>用法：lexivox-library repair LIBRARY_DIR

对异常结束的程序运行留下的未加扰的数据库文件以及每张图片和每段录音重新
加扰，并列出所做的修改。文件的状态根据其开头的字节判断（数据库、JPEG、
RIFF）；其他内容的文件保留不动。不做其他任何修改。

它先完成替换单词库时中断的 build 或 import-database：单词库完全变成新的
（新单词库不完整时则完全恢复为旧的），并删除工作文件夹。

程序正在使用该单词库时，或单词库不允许写入时，拒绝执行。

选项：
  --help   显示本说明
</translation>
    </message>
    <message>
        <source>Usage: lexivox-library import-database LIBRARY_DIR FILE [--password P]

Checks the edited database FILE as the program&apos;s start-up would and, when it
has no errors, keeps the current database as dbEnglishword.mdb.bak
(scrambled) and puts FILE&apos;s content in its place, scrambled, with one rename:
the library never lacks a database. FILE itself is not changed. Refused while
the program runs on that library.

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini in the library folder, then beside the program
  --help         show this text
</source>
        <translation>用法：lexivox-library import-database LIBRARY_DIR FILE [--password P]

像程序启动时一样检查编辑过的数据库 FILE；没有错误时，把当前数据库保存为
dbEnglishword.mdb.bak（已加扰），并把 FILE 的内容加扰后以一次重命名放到原处：
单词库始终有数据库。FILE 本身不做修改。程序正在使用该单词库时拒绝执行。

选项：
  --password P   数据库密码；默认：单词库文件夹中 lexivox.ini 的
                 library/password，其次是程序自带的设置
  --help         显示本说明
</translation>
    </message>
    <message>
        <source>this library is being replaced; run lexivox-library repair</source>
        <translation>此单词库正在被替换；请运行 lexivox-library repair</translation>
    </message>
    <message>
        <source>say how the word list was read and why</source>
        <translation>说明单词表是如何读取的以及原因</translation>
    </message>
    <message>
        <source>Usage: lexivox-library build SOURCE_DIR LIBRARY_DIR [--password P] [--encoding E]
                              [--shrink-pictures] [--speak-missing] [--verbose]
       lexivox-library build SOURCE_DIR --install NAME [OPTIONS]

Builds a word library from SOURCE_DIR into LIBRARY_DIR, or with --install
into $XDG_DATA_HOME/lexivox/libraries/NAME (~/.local/share/... by default),
where Lexivox lists it among the learner&apos;s libraries.

SOURCE_DIR holds:
  words.tsv    The word list, tab-separated, or as words.csv (comma- or
  or words.csv semicolon-separated, as a spreadsheet saves it; a field may be
               put in double quotes, &quot;&quot; standing for one quote, but no field
               may hold a line break). The first line is the header
                 book&lt;TAB&gt;unit&lt;TAB&gt;english&lt;TAB&gt;chinese   (or book,unit,...)
               and every further line one word: the book name, the unit
               caption, the English text and the Chinese meaning. The
               header names the columns in any order, letter case and
               blanks ignored, and by these names too:
                 book      教材, 书, 册
                 unit      单元, 课, 课文
                 english   英文, 单词, 英语
                 chinese   中文, 释义, 意思, 中文意思
               A header that names a column twice or lacks one is refused,
               and so is an english column of Chinese text beside a chinese
               column without any (the two swapped). Books are
               numbered in the order they first appear, units in the order
               they first appear within their book, and words keep the order
               of the file. Fields are taken exactly as written (blanks
               included); in words.tsv \t \n \r \\ stand for a tab, line
               feed, carriage return and backslash. Empty lines are skipped.
               The English text names the word&apos;s picture and recording.
               Encodings: UTF-8 (with or without a byte order mark), UTF-16
               with a byte order mark, and GBK/GB18030 (&quot;ANSI&quot; on a Chinese
               Windows) when the text shows it; --encoding names one instead.
               The summary says which encoding and separator were used;
               --verbose says why.
               Two further header columns, bookNumber and unitNumber, tell
               books (units) apart by number instead of by name, so that two
               books of one name stay two books.
  library.ini  optional:
                 [library]
                 caption=Edition caption    (default: empty)
                 lastBook=1                 (the book the program starts on)
                 lastUnit=1                 (its unit the program starts on)
               Lines starting with ; or # are comments; a value in double
               quotes keeps the blanks at its ends and may use the escapes.
  pictures/    optional: pictures named by English text, e.g. apple.jpg. A
               JPEG is copied byte for byte (whatever its ending: .jpg, .jpeg,
               .JPG); .png .webp .bmp .gif pictures are converted to JPEG with
               their orientation applied and transparency on white.
  recordings/  optional: recordings named that way, e.g. apple.wav. A WAV the
               program plays is copied byte for byte; .mp3 .ogg .flac (and
               other formats libsndfile reads) are converted to 16-bit WAV.
               .m4a/.aac recordings cannot be read: convert them first.
  Media names are matched without regard to letter case.

Every problem of the source folder is reported at once, as &quot;check&quot; does.
Errors stop the build: nothing is written. Warnings and notes do not.

LIBRARY_DIR receives dbEnglishword.mdb, Pics/, voice/ (every file scrambled)
and lexivox.ini with the library password (key library/password). Only these
four are replaced; other files in LIBRARY_DIR stay. The library is built in a
work folder inside LIBRARY_DIR and moved into place only when complete: on an
error LIBRARY_DIR is left as it was. A build stopped while it moves the files
(a crash, a kill, a power cut) is finished by the next build, import-database
or repair on LIBRARY_DIR, which leave it wholly the old library or wholly the
new one. Refused while the program runs on that library.

Options:
  --password P   the database password (at most 20 characters);
                 default: the password of the installed program
  --encoding E   read the word list as E: utf-8, utf-16, gbk (also gb18030)
  --shrink-pictures
                 scale pictures larger than the window shows sharp on a
                 high-density display down (off: pictures stay as given)
  --speak-missing
                 give words without a recording one spoken by espeak-ng
                 (English voice); the summary lists them
  --verbose      say which encoding and separator the word list was read
                 in and why, with the figures
  --install NAME build into the learner&apos;s library folder NAME instead of
                 LIBRARY_DIR (a plain folder name)
  --help         show this text
</source>
        <translation>用法：lexivox-library build SOURCE_DIR LIBRARY_DIR [--password P] [--encoding E]
                              [--shrink-pictures] [--speak-missing] [--verbose]
      lexivox-library build SOURCE_DIR --install NAME [OPTIONS]

从 SOURCE_DIR 生成单词库到 LIBRARY_DIR；用 --install 时生成到
$XDG_DATA_HOME/lexivox/libraries/NAME（默认为 ~/.local/share/...），
Lexivox 会把它列在学习者自己的单词库中。

SOURCE_DIR 中包含：
  words.tsv    单词表，以制表符分隔；或为 words.csv（以逗号或分号分隔，
  或 words.csv 即电子表格保存的格式；字段可以放在双引号中，&quot;&quot; 表示一个
               引号，但字段中不能有换行）。第一行是标题行
                 book&lt;TAB&gt;unit&lt;TAB&gt;english&lt;TAB&gt;chinese   （或 book,unit,...）
               之后每行一个单词：教材名、单元标题、英文和中文意思。标题行
               中各列的顺序不限，不区分大小写，忽略空格，也可以用这些名称：
                 book      教材、书、册
                 unit      单元、课、课文
                 english   英文、单词、英语
                 chinese   中文、释义、意思、中文意思
               某列出现两次或缺少某列的标题行会被拒绝；english 列是中文而
               chinese 列没有中文（两列写反了）也会被拒绝。教材按
               首次出现的顺序编号，单元按在本教材中首次出现的顺序编号，
               单词保持文件中的顺序。字段按原样读取（包括空格）；在
               words.tsv 中 \t \n \r \\ 分别表示制表符、换行、回车和反斜杠。
               空行被跳过。英文决定单词的图片和录音的文件名。
               编码：UTF-8（有无字节顺序标记均可）、带字节顺序标记的
               UTF-16，以及文字显示为 GBK/GB18030（中文 Windows 的
               “ANSI”）时的 GBK/GB18030；也可用 --encoding 指定。
               摘要会说明使用了哪种编码和分隔符；--verbose 还说明原因。
               标题行可再加两列 bookNumber 和 unitNumber，按编号而不是
               按名称区分教材（单元），这样两本同名教材仍是两本。
  library.ini  可选：
                 [library]
                 caption=版本标题           （默认：空）
                 lastBook=1                 （程序开始时的教材）
                 lastUnit=1                 （程序开始时该教材的单元）
               以 ; 或 # 开头的行是注释；放在双引号中的值保留首尾空格，
               并可使用转义。
  pictures/    可选：以英文命名的图片，例如 apple.jpg。JPEG 按字节原样
               复制（无论扩展名是 .jpg、.jpeg 还是 .JPG）；.png .webp
               .bmp .gif 图片会转换为 JPEG，并按其方向摆正，透明处为白色。
  recordings/  可选：同样命名的录音，例如 apple.wav。程序能播放的 WAV
               按字节原样复制；.mp3 .ogg .flac（以及 libsndfile 能读取的
               其他格式）会转换为 16 位 WAV。
               无法读取 .m4a/.aac 录音：请先转换。
  媒体文件名不区分大小写。

源文件夹的所有问题会像“check”一样一次报告。
有错误时停止生成：不写入任何文件。警告和提示不影响生成。

LIBRARY_DIR 中会写入 dbEnglishword.mdb、Pics/、voice/（每个文件都已加扰）
以及含有单词库密码的 lexivox.ini（键 library/password）。只替换这四项；
LIBRARY_DIR 中的其他文件保留不动。单词库先在 LIBRARY_DIR 里的工作文件夹
中生成，完成后才移到原处：出错时 LIBRARY_DIR 保持原样。移动文件时中断的生成
（崩溃、被终止、断电）由下一次对 LIBRARY_DIR 的 build、import-database 或
repair 完成，之后单词库要么完全是旧的，要么完全是新的。程序正在使用该单词库
时拒绝执行。

选项：
  --password P   数据库密码（最多 20 个字符）；
                 默认：已安装程序的密码
  --encoding E   按 E 读取单词表：utf-8、utf-16、gbk（也可 gb18030）
  --shrink-pictures
                 把超过高分辨率屏幕上窗口能清晰显示尺寸的图片缩小
                 （不加此项：图片保持原样）
  --speak-missing
                 为没有录音的单词用 espeak-ng（英语语音）朗读生成录音；
                 摘要中会列出这些单词
  --verbose      说明单词表按哪种编码和分隔符读取、为什么，并给出统计数字
  --install NAME 生成到学习者的单词库文件夹 NAME，而不是 LIBRARY_DIR
                 （NAME 只能是一个文件夹名）
  --help         显示本说明
</translation>
    </message>
    <message>
        <source>build into the learner&apos;s library folder NAME</source>
        <translation>生成到学习者的单词库文件夹 NAME</translation>
    </message>
    <message>
        <source>--install takes a plain folder name, not %1</source>
        <translation>--install 只接受一个文件夹名，而不是 %1</translation>
    </message>
    <message>
        <source>Usage: lexivox-library check FOLDER [--password P] [--encoding E] [--verbose]

Reports every problem of FOLDER in one pass, each with where it is and the
likely fix, then a summary. FOLDER is a library folder (it holds
dbEnglishword.mdb) or a source folder (words.tsv, library.ini, pictures/,
recordings/); the first line says which was found. Nothing is changed.

Levels:
  error    stops a build or a start of the program
  warning  a likely mistake: a media file named by a near-miss of a word or
           by its Chinese, a column or word in the other script, a
           duplicate word, a text that does not fit the study window, a
           picture or recording that cannot be used, files left clear by a
           run that did not end

Findings come errors first, then warnings, then notes, each in the order of
the files; when the word list cannot be read, only its errors.
  note     normal but worth knowing: a word without a picture or recording,
           media that no word uses

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini in the library folder, then beside the program
  --encoding E   a source folder&apos;s word list is in E: utf-8, utf-16, gbk
  --verbose      say which encoding and separator the word list was read
                 in and why, with the figures
  --help         show this text

Exit status: 0 with notes only, 1 with any warning or error, 2 for a wrong
command line.
</source>
        <translation>用法：lexivox-library check FOLDER [--password P] [--encoding E] [--verbose]

一次报告 FOLDER 的所有问题，每个问题注明位置和可能的修改办法，最后给出
摘要。FOLDER 是单词库文件夹（含有 dbEnglishword.mdb）或源文件夹
（words.tsv、library.ini、pictures/、recordings/）；第一行说明识别为哪一种。
不做任何修改。

级别：
  error    会使生成或程序启动失败
  warning  可能的错误：与某个单词几乎一样或以其中文命名的媒体文件、写成另一种
           文字的列或单词、重复的单词、学习窗口中放不下的文字、不能使用的
           图片或录音、异常结束的运行留下的未加扰文件
  note     正常但值得知道：没有图片或录音的单词、没有单词使用的媒体

先列错误，再列警告，最后是提示，每组按文件中的顺序；单词表无法读取时只
报告它的错误。

选项：
  --password P   数据库密码；默认：单词库文件夹中 lexivox.ini 的
                 library/password，其次是程序自带的设置
  --encoding E   源文件夹的单词表编码为 E：utf-8、utf-16、gbk
  --verbose      说明单词表按哪种编码和分隔符读取、为什么，并给出统计数字
  --help         显示本说明

退出状态：只有提示时为 0，有任何警告或错误时为 1，命令行有误为 2。
</translation>
    </message>
    <message>
        <source>the library folder cannot be locked (%1): the lock is taken on its file %2 instead</source>
        <translation>无法锁定单词库文件夹（%1）：改为锁定其中的文件 %2</translation>
    </message>
    <message>
        <source>the library folder cannot be locked (%1): the lock file %2 holds only for this user on this machine</source>
        <translation>无法锁定单词库文件夹（%1）：锁文件 %2 只对本机上的当前用户有效</translation>
    </message>
    <message>
        <source>%1 is %2, not a file</source>
        <translation>%1 是%2，不是文件</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <source>%1 is %2 bytes, more than the %3 a Jet database can hold</source>
        <translation>%1 有 %2 字节，超过 Jet 数据库最多能容纳的 %3 字节</translation>
    </message>
    <message>
        <source>Usage: lexivox-library export LIBRARY_DIR SOURCE_DIR [--book N [--unit M | --from-unit M]] [--password P]

Turns the library in LIBRARY_DIR (ours, or one made in Access, Jet 3 or
Jet 4, with or without a password) back into a source folder that &quot;build&quot;
makes the same library from: words.tsv, library.ini (caption, lastBook,
lastUnit), pictures/ and recordings/, all in clear form. Pictures and
recordings are copied byte for byte. The library is only read.

SOURCE_DIR must not exist or must be empty.

What words.tsv cannot hold (a book without units, a unit without words) and
%1 values the build does not write are reported as notes.

Options:
  --book N        export only book N ...
  --unit M        ... its unit M (a source folder for that unit alone)
  --from-unit M   ... its units from M on
  --password P    the database password; default: library/password of
                  lexivox.ini in the library folder, then beside the program
  --help          show this text
</source>
        <translation>用法：lexivox-library export LIBRARY_DIR SOURCE_DIR [--book N [--unit M | --from-unit M]] [--password P]

把 LIBRARY_DIR 中的单词库（本程序生成的，或用 Access 制作的 Jet 3 或
Jet 4 单词库，有无密码均可）转回源文件夹，“build”可以从它生成同样的
单词库：words.tsv、library.ini（caption、lastBook、lastUnit）、pictures/
和 recordings/，全部未加扰。图片和录音按字节原样复制。只读取单词库。

SOURCE_DIR 必须不存在或为空。

words.tsv 无法表示的内容（没有单元的教材、没有单词的单元）以及生成不会
写入的 %1 值会作为提示报告。

选项：
  --book N        只导出教材 N ……
  --unit M        ……的单元 M（只含该单元的源文件夹）
  --from-unit M   ……从单元 M 开始的各单元
  --password P    数据库密码；默认：单词库文件夹中 lexivox.ini 的
                  library/password，其次是程序自带的设置
  --help          显示本说明
</translation>
    </message>
    <message>
        <source>Usage: lexivox-library tables FILE [--password P] [--code-page N] [--verbose]

Lists the user tables of the database FILE, one a line, in catalog order.
A table that cannot be read whole is listed all the same, and said on stderr
with what is damaged and where.
</source>
        <translation>用法：lexivox-library tables FILE [--password P] [--code-page N] [--verbose]

按目录顺序列出数据库 FILE 的用户表，每行一个。
无法完整读取的表照样列出，并在标准错误输出中说明损坏的内容和位置。
</translation>
    </message>
    <message>
        <source>Usage: lexivox-library dump FILE TABLE [--password P] [--code-page N] [--verbose]

Prints TABLE of the database FILE as tab-separated text: a header line of
column names, then the rows in the order the file holds them.

Fields: a backslash, tab, line feed and carriage return inside a value are
written \\ \t \n \r; NULL is an empty field; Yes/No values are true or false;
dates are ISO 8601 (2024-03-01T08:30:00); binary values are lower-case hex.
</source>
        <translation>用法：lexivox-library dump FILE TABLE [--password P] [--code-page N] [--verbose]

以制表符分隔的文本输出数据库 FILE 的表 TABLE：先是列名组成的标题行，
然后按文件中的顺序输出各行。

字段：值中的反斜杠、制表符、换行和回车写成 \\ \t \n \r；NULL 为空字段；
是/否值为 true 或 false；日期为 ISO 8601（2024-03-01T08:30:00）；
二进制值为小写十六进制。
</translation>
    </message>
    <message>
        <source>FILE is read as it lies on disk: a scrambled file is made clear as it is read,
with no copy anywhere; FILE itself is never changed.

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini beside FILE, then beside the program; without
                 either the file is opened with no password
  --code-page N  read a Jet 3 file&apos;s text in code page N (936, 1252, ...);
                 default: library/codePage of lexivox.ini, else decided from
                 the file&apos;s own text
  --verbose      say on stderr which code page the text is read in and why
  --help         show this text
</source>
        <translation>FILE 按磁盘上的原样读取：加扰的文件在读取时即还原，不留任何副本；
FILE 本身从不修改。

选项：
  --password P   数据库密码；默认：FILE 旁 lexivox.ini 的
                 library/password，其次是程序自带的设置；都没有时
                 不用密码打开文件
  --code-page N  按代码页 N（936、1252……）读取 Jet 3 文件的文字；
                 默认：lexivox.ini 的 library/codePage，否则根据文件本身
                 的文字判断
  --verbose      在标准错误输出中说明按哪个代码页读取文字以及原因
  --help         显示本说明
</translation>
    </message>
</context>
</TS>
