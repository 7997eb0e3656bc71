<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>BrowserProgramClient</name>
    <message>
        <source>the browser program stopped answering</source>
        <translation>浏览器程序不再应答</translation>
    </message>
    <message>
        <source>the browser program did not start (%1)</source>
        <translation>浏览器程序未能启动（%1）</translation>
    </message>
    <message>
        <source>a line from the browser program is longer than any page</source>
        <translation>浏览器程序发来的一行比任何页面都长</translation>
    </message>
    <message>
        <source>the browser program sent a line that is no message of its</source>
        <translation>浏览器程序发来的一行不是它的协议消息</translation>
    </message>
    <message>
        <source>the browser program answered a request that was not made</source>
        <translation>浏览器程序回复了一个未曾发出的请求</translation>
    </message>
    <message>
        <source>the browser program speaks protocol %1, this program %2</source>
        <translation>浏览器程序使用协议 %1，本程序使用协议 %2</translation>
    </message>
    <message>
        <source>the browser program ended unexpectedly</source>
        <translation>浏览器程序意外结束</translation>
    </message>
    <message>
        <source>the browser program spoke before its first answer</source>
        <translation>浏览器程序在首次应答之前就发来了消息</translation>
    </message>
    <message>
        <source>the browser program refused the first exchange (%1)</source>
        <translation>浏览器程序拒绝了首次交换（%1）</translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>--output names something that is no plain file: %1</source>
        <translation>--output 指定的不是普通文件：%1</translation>
    </message>
    <message>
        <source>--output names a read-only file: %1</source>
        <translation>--output 指定的是只读文件：%1</translation>
    </message>
    <message>
        <source>--output names a file with %1 hard links: %2; replacing it would part them.</source>
        <translation>--output 指定的文件有 %1 个硬链接：%2；替换它会使这些链接分离。</translation>
    </message>
    <message>
        <source>the rule table could not be fetched from the service.</source>
        <translation>未能从服务获取规则表。</translation>
    </message>
    <message>
        <source>the catalogue could not be fetched from the service.</source>
        <translation>未能从服务获取类目表。</translation>
    </message>
    <message>
        <source>no page for %1</source>
        <translation>未取得 %1 的页面</translation>
    </message>
    <message>
        <source>%1 offer addresses after the %2th were left out.</source>
        <translation>第 %2 个之后的 %1 个商品网址未导入。</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <source>%1 is not a URL list: its name must hold &quot;.txt&quot;.</source>
        <translation>%1 不是网址列表：文件名必须包含“.txt”。</translation>
    </message>
    <message>
        <source>cannot read %1.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <source>--output must name an .xlsx or a .csv file.</source>
        <translation>--output 必须指定 .xlsx 或 .csv 文件。</translation>
    </message>
    <message>
        <source>--output names a folder: %1</source>
        <translation>--output 指定的是文件夹：%1</translation>
    </message>
    <message>
        <source>--output names the URL list %1, which is never replaced.</source>
        <translation>--output 指定的是网址列表 %1，网址列表永远不会被替换。</translation>
    </message>
    <message>
        <source>--output leads into a circle of links: %1</source>
        <translation>--output 陷入链接循环：%1</translation>
    </message>
    <message>
        <source>--output names a folder that does not exist: %1</source>
        <translation>--output 指定的文件夹不存在：%1</translation>
    </message>
    <message>
        <source>cannot write in %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>no offer address in %1</source>
        <translation>%1 中没有商品网址</translation>
    </message>
    <message>
        <source>interrupted after %1 of %2 addresses</source>
        <translation>已中断，%2 个网址中完成了 %1 个</translation>
    </message>
    <message>
        <source>the rows could not be written, neither in %1 nor in %2</source>
        <translation>结果无法写入：%1 和 %2 都无法写入</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <comment>what was done; what became of the rows</comment>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>%1; the rows collected are in %2</source>
        <translation>%1；已收集的结果在 %2</translation>
    </message>
    <message>
        <source>cannot write in %1; the rows are in %2</source>
        <translation>无法写入 %1；结果在 %2</translation>
    </message>
    <message>
        <source>no desktop to open the workbook with.</source>
        <translation>没有桌面，无法打开工作簿。</translation>
    </message>
    <message>
        <source>the catalogue could not be fetched from %1; nothing looked up.</source>
        <translation>未能从 %1 获取类目表；未查询任何内容。</translation>
    </message>
    <message>
        <source>[options] URL...</source>
        <translation>[选项] URL...</translation>
    </message>
    <message>
        <source>Prints the name and category lines of offer addresses.</source>
        <translation>输出商品网址的商品名行和类目行。</translation>
    </message>
    <message>
        <source>Looks up the product name and category path of an offer address and
prints the two result lines of the window, one per line (UTF-8).
With several addresses, or - to read them from standard input (one a
line), each is queried in turn on one rule table and one catalogue,
and its two lines are followed by a blank line.</source>
        <translation>查询商品网址的商品名称和类目路径，输出窗口的两行结果，每行一条（UTF-8）。
有多个网址，或用 - 从标准输入读取网址（每行一个）时，逐个查询，共用一张
规则表和一份类目表，每个网址的两行之后跟一个空行。</translation>
    </message>
    <message>
        <source>  0  the catalogue holds the offer&apos;s category (every offer&apos;s)
  1  the query ran, but no category was found (for one of them)
  2  usage error, or an address failed the input check (message on
     standard error; the other addresses are still queried)
</source>
        <translation>  0  类目表中有该商品的类目（每个商品都有）
  1  查询已完成，但没有找到类目（其中之一没有）
  2  用法错误，或网址未通过输入检查（消息在标准错误上；其余网址
     照常查询）
</translation>
    </message>
    <message>
        <source>  128+N  interrupted by signal N (130: Ctrl+C): %1
  141  standard output was closed (a pipe&apos;s reader left): the run ended
     at once, silently
</source>
        <translation>  128+N  被信号 N 中断（130：Ctrl+C）：%1
  141  标准输出已关闭（管道的读取方已离开）：运行立即结束，
     不输出任何消息
</translation>
    </message>
    <message>
        <source>no result printed</source>
        <comment>what a command that a signal ended leaves</comment>
        <translation>不输出结果</translation>
    </message>
    <message>
        <source>[options] URL</source>
        <translation>[选项] URL</translation>
    </message>
    <message>
        <source>Reports a wrong or missing category to the service.</source>
        <translation>向服务报告有误或缺失的类目。</translation>
    </message>
    <message>
        <source>Reports a wrong or missing category for an offer address to the service
and prints the outcome message.</source>
        <translation>向服务报告商品网址的类目有误或没有类目，并输出结果消息。</translation>
    </message>
    <message>
        <source>[options] FILE</source>
        <translation>[选项] FILE</translation>
    </message>
    <message>
        <source>Looks up every offer address of a URL list into a workbook.</source>
        <translation>查询网址列表中的每个商品网址，结果写入工作簿。</translation>
    </message>
    <message>
        <source>[options] ID...</source>
        <translation>[选项] ID...</translation>
    </message>
    <message>
        <source>Prints the category path of category identifiers.</source>
        <translation>输出类目编号的类目路径。</translation>
    </message>
    <message>
        <source>Fetches the catalogue as the query does and prints, for each ID, its
path as the window&apos;s category line shows it, one line per ID.</source>
        <translation>像查询一样获取类目表，为每个 ID 输出窗口的类目行所显示的路径，每个 ID 一行。</translation>
    </message>
    <message>
        <source>  0  the catalogue holds every ID
  1  it lacks at least one (&quot;没找到该商品类目&quot; on its line), or the
     service gave no catalogue (nothing printed)
  2  usage error: an ID that is not decimal digits
</source>
        <translation>  0  类目表中有每个 ID
  1  至少缺少一个（其行为“没找到该商品类目”），或服务未给出类目表
     （不输出任何内容）
  2  用法错误：ID 不是十进制数字
</translation>
    </message>
    <message>
        <source>[options] TEXT...</source>
        <translation>[选项] TEXT...</translation>
    </message>
    <message>
        <source>Lists the categories whose path holds every TEXT.</source>
        <translation>列出路径包含所有 TEXT 的类目。</translation>
    </message>
    <message>
        <source>Fetches the catalogue and prints every category whose path contains
all the TEXTs (Latin letters in either case): the identifier, a tab
and the path, sorted by path.</source>
        <translation>获取类目表，输出路径包含所有 TEXT（拉丁字母不分大小写）的每个类目：
编号、一个制表符和路径，按路径排序。</translation>
    </message>
    <message>
        <source>  0  at least one category matched
  1  none matched, or the service gave no catalogue
  2  usage error, or an empty TEXT
</source>
        <translation>  0  至少有一个类目匹配
  1  没有类目匹配，或服务未给出类目表
  2  用法错误，或 TEXT 为空
</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>Also prints what Qt and the web engine report.</source>
        <translation>同时输出 Qt 和网页引擎报告的信息。</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>请运行“%1 --help”查看帮助。</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;.</source>
        <translation>未知选项“%1”。</translation>
    </message>
    <message>
        <source>%1 COMMAND [options] ARGUMENT...</source>
        <translation>%1 COMMAND [选项] ARGUMENT...</translation>
    </message>
    <message>
        <source>Command-line front end of Vorlena商品类目查询: the window&apos;s query, batch and
report on the same settings, and the catalogue&apos;s look-up and search.
</source>
        <translation>Vorlena商品类目查询的命令行前端：以相同的设置进行窗口的查询、批量查询和
报告，以及类目表的查找和搜索。
</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>Options:
  -h, --help     Shows this help; after a command, that command&apos;s help.
  -v, --version  Shows the program version.
  --verbose      Also prints what Qt and the web engine report.
</source>
        <translation>选项：
  -h, --help     显示本帮助；放在命令之后时显示该命令的帮助。
  -v, --version  显示程序版本。
  --verbose      同时输出 Qt 和网页引擎报告的信息。
</translation>
    </message>
    <message>
        <source>Exit codes: 0 success, 1 not found / not accepted / not written, 2 usage or
input error, 128+N interrupted by signal N, 141 standard output closed.
&apos;%1 COMMAND --help&apos; lists each command&apos;s.
</source>
        <translation>退出码：0 成功，1 未找到 / 未被接受 / 未写入，2 用法或输入错误，
128+N 被信号 N 中断，141 标准输出已关闭。
“%1 COMMAND --help”列出各命令的退出码。
</translation>
    </message>
    <message>
        <source>Shows the program version.</source>
        <translation>显示程序版本。</translation>
    </message>
    <message>
        <source>no command given (query, report, batch, category or search).</source>
        <translation>未给出命令（query、report、batch、category 或 search）。</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;.</source>
        <translation>未知命令“%1”。</translation>
    </message>
    <message>
        <source>Prints the result as one JSON object.</source>
        <translation>以一个 JSON 对象输出结果。</translation>
    </message>
    <message>
        <source>Opens the browser window when the marketplace asks for a check or a login (needs a desktop). Without it such a page is skipped.</source>
        <translation>商品网站要求验证或登录时打开浏览器窗口
（需要桌面）。不加此选项时跳过这样的页面。</translation>
    </message>
    <message>
        <source>1: no category (没有类目), 2: wrong category (类目有误, the default).</source>
        <translation>1：没有类目，2：类目有误（默认）。</translation>
    </message>
    <message>
        <source>Writes the rows to PATH: a workbook (.xlsx) or CSV (.csv), replacing a file there, never the URL list. Default: a new, time-stamped workbook in the documents folder, as the window does.</source>
        <translation>将结果写入 PATH：工作簿（.xlsx）或 CSV
（.csv），替换那里已有的文件，但绝不替换
网址列表。默认：与窗口相同，在文档文件夹中
新建一个带时间戳的工作簿。</translation>
    </message>
    <message>
        <source>Waits at most SECONDS for each answer (and the script redirect), instead of the window&apos;s limits (5 s at start-up, 60 s otherwise).</source>
        <translation>每个应答（以及脚本跳转）最多等待 SECONDS
秒，代替窗口的时限（启动时 5 秒，其余 60 秒）。</translation>
    </message>
    <message>
        <source>Gives each address at most SECONDS in all: its fetches, their retries, the browser window and the script redirect. What it has by then is its result.</source>
        <translation>每个网址总共最多用 SECONDS 秒：包括其获取、
重试、浏览器窗口和脚本跳转。到时已得到的
就是其结果。</translation>
    </message>
    <message>
        <source>Opens the written workbook with the desktop&apos;s default application.</source>
        <translation>用桌面的默认程序打开写入的工作簿。</translation>
    </message>
    <message>
        <source>Prints one JSON object a line instead.</source>
        <translation>改为每行输出一个 JSON 对象。</translation>
    </message>
    <message>
        <source>Prints every match (without it, the first 50 of them).</source>
        <translation>输出所有匹配（不加此选项时只输出前 50 个）。</translation>
    </message>
    <message>
        <source>Offer addresses, or - for one address a line from standard input.</source>
        <translation>商品网址，或用 - 从标准输入读取，每行一个网址。</translation>
    </message>
    <message>
        <source>The offer address whose category is wrong.</source>
        <translation>类目有误的商品网址。</translation>
    </message>
    <message>
        <source>URL list: addresses separated by commas or line breaks.</source>
        <translation>网址列表：网址之间以逗号或换行分隔。</translation>
    </message>
    <message>
        <source>Category identifiers (decimal digits).</source>
        <translation>类目编号（十进制数字）。</translation>
    </message>
    <message>
        <source>Texts that the path must all contain, for example 连衣裙.</source>
        <translation>路径必须全部包含的文字，例如 连衣裙。</translation>
    </message>
    <message>
        <source>Exit codes:</source>
        <translation>退出码：</translation>
    </message>
    <message>
        <source>%1 takes at least one %2, %3 given.</source>
        <translation>%1 至少需要一个 %2，给出了 %3 个。</translation>
    </message>
    <message>
        <source>%1 takes one %2, %3 given.</source>
        <translation>%1 需要一个 %2，给出了 %3 个。</translation>
    </message>
    <message>
        <source>%1 takes a number of seconds above 0, not &apos;%2&apos;.</source>
        <translation>%1 需要大于 0 的秒数，而不是“%2”。</translation>
    </message>
    <message>
        <source>- (standard input) stands alone, without addresses.</source>
        <translation>-（标准输入）必须单独给出，不能与网址一起。</translation>
    </message>
    <message>
        <source>an ID is decimal digits, not &apos;%1&apos;.</source>
        <translation>ID 由十进制数字组成，而不是“%1”。</translation>
    </message>
    <message>
        <source>an empty TEXT matches nothing.</source>
        <translation>空的 TEXT 什么也匹配不到。</translation>
    </message>
    <message>
        <source>--kind takes 1 or 2, not &apos;%1&apos;.</source>
        <translation>--kind 只能是 1 或 2，而不是“%1”。</translation>
    </message>
    <message>
        <source>--output needs a path.</source>
        <translation>--output 需要一个路径。</translation>
    </message>
    <message>
        <source>%1; pages that need the browser are skipped.</source>
        <translation>%1；需要浏览器的页面将被跳过。</translation>
    </message>
    <message>
        <source>%1 (for %2); pages that need the browser are skipped.</source>
        <translation>%1（页面 %2）；需要浏览器的页面将被跳过。</translation>
    </message>
    <message>
        <source>the browser program&apos;s last words:</source>
        <translation>浏览器程序最后输出的内容：</translation>
    </message>
    <message>
        <source>standard output could not be written (%1); the results are incomplete.</source>
        <translation>无法写入标准输出（%1）；结果不完整。</translation>
    </message>
    <message>
        <source>no desktop, so no browser window: pages that ask for a login or a check are skipped.</source>
        <translation>没有桌面，因此没有浏览器窗口：要求登录或验证的页面将被跳过。</translation>
    </message>
    <message>
        <source>neither service host answered (%1, %2).</source>
        <translation>两个服务主机都没有应答（%1，%2）。</translation>
    </message>
    <message>
        <source>its --deadline of %1 s passed</source>
        <translation>已超过其 --deadline 的 %1 秒</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>没有应答</translation>
    </message>
    <message>
        <source>an empty page</source>
        <translation>页面为空</translation>
    </message>
    <message>
        <source>the marketplace asks for a login or a check, and the browser component is not installed</source>
        <translation>商品网站要求登录或验证，而浏览器组件未安装</translation>
    </message>
    <message>
        <source>the marketplace asks for a login or a check: run with --browser</source>
        <translation>商品网站要求登录或验证：请加 --browser 运行</translation>
    </message>
    <message>
        <source>the marketplace asks for a login or a check, and there is no desktop for the browser window</source>
        <translation>商品网站要求登录或验证，而没有可以显示浏览器窗口的桌面</translation>
    </message>
    <message>
        <source>the marketplace asked for a login or a check, and the browser window gave no page</source>
        <translation>商品网站要求登录或验证，而浏览器窗口没有给出页面</translation>
    </message>
    <message>
        <source>interrupted; no result.</source>
        <translation>已中断；没有结果。</translation>
    </message>
    <message>
        <source>no page for %1 (%2).</source>
        <translation>未取得 %1 的页面（%2）。</translation>
    </message>
    <message>
        <source>%1…: a line longer than any web address, so no address.</source>
        <translation>%1…：这一行比任何网址都长，因此不是网址。</translation>
    </message>
    <message>
        <source>no address on standard input.</source>
        <translation>标准输入中没有网址。</translation>
    </message>
    <message>
        <source>no page for %1 (%2); the report went without its category.</source>
        <translation>未取得 %1 的页面（%2）；报告未附带类目。</translation>
    </message>
    <message>
        <source>%1 of %2 categories shown; --all shows every one.</source>
        <translation>显示了 %2 个类目中的 %1 个；--all 显示全部。</translation>
    </message>
    <message>
        <source>no category path holds %1.</source>
        <translation>没有类目路径包含 %1。</translation>
    </message>
    <message>
        <source> and </source>
        <comment>between two TEXTs</comment>
        <translation> 和 </translation>
    </message>
    <message>
        <source>%1; the rows are in %2</source>
        <translation>%1；结果在 %2</translation>
    </message>
    <message>
        <source>cannot replace %1</source>
        <translation>无法替换 %1</translation>
    </message>
    <message>
        <source>  0  the file was written and every address visited gave its page
  1  written, but an address gave no page or the service no rule table
     or catalogue (named on standard error), or written only to the
     temporary folder, or beside an --output file that was made
     read-only or given another hard link while it ran; or nothing
     written: no offer address in FILE
  2  usage error, FILE is not a readable .txt URL list, or --output is
     not an .xlsx or .csv file, or is the URL list itself
</source>
        <translation>  0  文件已写入，访问的每个网址都取得了页面
  1  已写入，但有网址未取得页面，或服务未给出规则表或类目表（在标准
     错误上列出），或只写入了临时文件夹，或因 --output 文件在运行期间
     被设为只读或有了另一个硬链接而写在它旁边；或什么都没写入：FILE
     中没有商品网址
  2  用法错误，FILE 不是可读的 .txt 网址列表，或 --output 不是 .xlsx
     或 .csv 文件，或就是网址列表本身
</translation>
    </message>
    <message>
        <source>the rows collected are
     kept, beside an existing --output file, never over it</source>
        <comment>what a batch that a signal ended leaves</comment>
        <translation>已收集的结果会保留，放在已有的
     --output 文件旁边，绝不覆盖它</translation>
    </message>
    <message>
        <source>no page for %1 (%2)</source>
        <translation>未取得 %1 的页面（%2）</translation>
    </message>
    <message>
        <source>the addresses left undone could not be listed beside %1</source>
        <translation>未完成的网址无法列在 %1 旁边</translation>
    </message>
    <message>
        <source>%1 addresses left undone are listed in %2</source>
        <translation>%1 个未完成的网址已列在 %2 中</translation>
    </message>
    <message>
        <source>  0  the service accepted the report (&quot;提交网址成功！&quot;)
  1  the report was not accepted, or went without its category (no
     page, or the offer page is gone: 404 or 410)
  2  usage error, or the address failed the input check
</source>
        <translation>  0  服务接受了报告（“提交网址成功！”）
  1  报告未被接受，或未附带类目（未取得页面，或商品页面已不存在：
     404 或 410）
  2  用法错误，或网址未通过输入检查
</translation>
    </message>
    <message>
        <source>Imports the offer addresses of a URL list file (.txt, at most 200),
looks up each one and writes the workbook. Progress goes to standard
error; the path of the written workbook to standard output. The
addresses left undone are listed beside it, in NAME_未完成.txt.</source>
        <translation>导入网址列表文件（.txt，最多 200 个）中的商品网址，逐个查询并写入工作簿。
进度输出到标准错误，写入的工作簿的路径输出到标准输出。未完成的网址
列在工作簿旁边的 NAME_未完成.txt 中。</translation>
    </message>
    <message>
        <source>offer page not found (%1)</source>
        <translation>未找到商品页面（%1）</translation>
    </message>
</context>
<context>
    <name>FileNotes</name>
    <message>
        <source>the cookie file %1 is %2, not a plain file: no cookies are taken from it</source>
        <translation>Cookie 文件 %1 是%2，不是普通文件：不从中读取 Cookie</translation>
    </message>
    <message>
        <source>the cookie file %1 cannot be read: no cookies are taken from it</source>
        <translation>无法读取 Cookie 文件 %1：不从中读取 Cookie</translation>
    </message>
    <message>
        <source>the cookies could not be saved in %1</source>
        <translation>Cookie 未能保存到 %1</translation>
    </message>
    <message>
        <source>the cookies could not be saved in %1: %2</source>
        <translation>Cookie 未能保存到 %1：%2</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 是文件夹</translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation>无法写入该文件</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>不存在的条目</translation>
    </message>
    <message>
        <source>a plain file</source>
        <translation>普通文件</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a pipe</source>
        <translation>管道</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>a link</source>
        <translation>链接</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>特殊文件</translation>
    </message>
    <message>
        <source>%1 is %2, not a kept copy: removed, and the catalogue file fetched whole</source>
        <translation>%1 是%2，不是保存的副本：已删除，类目文件将完整获取</translation>
    </message>
    <message>
        <source>%1 is %2, not a kept copy, and cannot be removed: the catalogue file is fetched whole</source>
        <translation>%1 是%2，不是保存的副本，且无法删除：类目文件将完整获取</translation>
    </message>
    <message>
        <source>the kept copy %1 is not used: %2; the catalogue file is fetched whole</source>
        <translation>未使用保存的副本 %1：%2；类目文件将完整获取</translation>
    </message>
    <message>
        <source>%1 is %2, not a lock file</source>
        <translation>%1 是%2，不是锁文件</translation>
    </message>
    <message>
        <source>the folder %1 cannot be written</source>
        <translation>文件夹 %1 不可写入</translation>
    </message>
    <message>
        <source>the folder %1 takes no new file</source>
        <translation>文件夹 %1 无法新建文件</translation>
    </message>
    <message>
        <source>its lock file could not be made in %1</source>
        <translation>无法在 %1 中创建其锁文件</translation>
    </message>
    <message>
        <source>the lock file %1 that holds no owner cannot be removed</source>
        <translation>无法删除没有所有者的锁文件 %1</translation>
    </message>
    <message>
        <source>the program was ending while another process held %1</source>
        <translation>程序正在结束，而另一个进程占用着 %1</translation>
    </message>
    <message>
        <source>another process held %1 for %2 s</source>
        <translation>另一个进程占用 %1 已达 %2 秒</translation>
    </message>
</context>
<context>
    <name>ProcessBrowserLink</name>
    <message>
        <source>no browser program</source>
        <translation>没有浏览器程序</translation>
    </message>
</context>
</TS>
