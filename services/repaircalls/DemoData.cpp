/*
 * Fills the repair-call tables with generated rows for demos and tests. GenerateDemoData creates
 * any missing tables and clears the six tables inside one transaction. It then inserts the print
 * texts, the customers, the staff, and the orders with their lines. Every choice is drawn from one
 * seeded Random in a fixed order, so changing, adding or moving any draw changes every row
 * generated after it. Dates are held as day numbers and written as eight-digit text.
 */
#include "DemoData.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RepairCallTables.h"

namespace znp::repaircalls {

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    // Any seed works, zero included, because the state is advanced by a constant before it is
    // mixed.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 to n-1 by taking the remainder, so n must be positive; zero would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // The array size comes from the type, so a name table can grow without a count to update
    // elsewhere.
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    std::uint64_t state_;
};

const char* const kCities[] = {"上海", "北京", "深圳", "广州", "苏州", "杭州", "成都", "武汉", "南京", "天津", "厦门", "青岛"};
const char* const kCores[] = {"华信", "宏达", "金盛", "新源", "东方", "联创", "永泰", "鼎力", "中天", "远航", "恒通", "瑞丰"};
const char* const kTrades[] = {"电子", "科技", "机械", "贸易", "实业", "电器", "信息", "精密"};
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超"};
const char* const kDepts[] = {"维修部", "客服部", "技术部"};
const char* const kProducts[] = {"激光打印机", "笔记本电脑", "投影仪", "扫描仪", "液晶显示器", "服务器", "路由器", "复印机"};
const char* const kModels[] = {"LP", "NB", "PJ", "SC", "MN", "SV", "RT", "CP"};
const char* const kFaults[] = {"无法开机", "屏幕闪烁", "频繁卡纸", "运行时有异响", "无法联网", "电源故障",
                               "按键失灵", "过热自动关机", "打印有黑线", "风扇不转", "硬盘读写错误", "画面偏色"};
const char* const kParts[] = {"电源板", "主板", "硬盘", "散热风扇", "液晶屏", "键盘", "定影组件", "搓纸轮", "网卡", "灯泡"};

// Day number (from 1970-01-01) <-> date text, civil calendar.
long DaysFromCivil(int y, int m, int d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the counted year; (1970, 1, 1) gives 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Inverts DaysFromCivil and writes year, month and day as eight digits with no separators; day 0
// comes back as 19700101.
std::string DateText(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char text[48];
    std::snprintf(text, sizeof text, "%04ld%02u%02u", y, m, d);
    return text;
}

// Zero-pads to the width but never cuts: ("C", 7, 4) gives "C0007", and ("C", 12345, 4) gives
// "C12345".
std::string Numbered(const char* prefix, long n, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%0*ld", prefix, width, n);
    return text;
}

// The CMSMT row for report KVTR42 names text set F01 and sign-off set S01 and repeats their lines
// as they appear in the sets below. Kind "1" rows are text sets and kind "2" rows are sign-off
// sets.
void FillTextSets(storage::Database& db) {
    storage::Statement texts(db, "INSERT INTO CMSMT VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    texts.Bind(std::string("KVTR42")).Bind(std::string("F01")).Bind(std::string("Y"))
        .Bind(std::string("本报表仅供内部使用")).Bind(std::string()).Bind(std::string())
        .Bind(std::string("S01")).Bind(std::string("Y"))
        .Bind(std::string("制表人:")).Bind(std::string("审核人:")).Bind(std::string("核准人:"));
    texts.Run();
    struct Set {
        const char *kind, *id, *name, *l1, *l2, *l3;
    };
    const Set sets[] = {
        {"1", "F01", "内部报表", "本报表仅供内部使用", "", ""},
        {"1", "F02", "客户报表", "感谢您的惠顾", "如有疑问请联系客服", ""},
        {"2", "S01", "三级签核", "制表人:", "审核人:", "核准人:"},
        {"2", "S02", "两级签核", "经办人:", "主管:", ""},
    };
    storage::Statement insert(db, "INSERT INTO CMSMS VALUES (?,?,?,?,?,?)");
    for (const Set& s : sets) {
        insert.Bind(std::string(s.kind)).Bind(std::string(s.id)).Bind(std::string(s.name));
        insert.Bind(std::string(s.l1)).Bind(std::string(s.l2)).Bind(std::string(s.l3));
        insert.Run();
        // Reset clears the statement after each Run so the same prepared insert can take the next
        // set's values.
        insert.Reset();
    }
}

}  // namespace

void GenerateDemoData(storage::Database& db, const DemoSize& size) {
    EnsureTables(db);
    Random random(size.Seed);
    storage::Transaction transaction(db);
    // Lines are deleted before their orders, and everything is deleted before any insert, so ids
    // restart from 1 on every run.
    db.Exec("DELETE FROM RMATB; DELETE FROM RMATA; DELETE FROM COPMA; DELETE FROM CMSMK; DELETE FROM CMSMT; DELETE FROM CMSMS;");
    FillTextSets(db);

    // A negative order count is treated as zero, which still yields customers, staff and texts but
    // no orders.
    const long orders = size.Orders < 0 ? 0 : size.Orders;
    // One customer per 20 orders, kept between 50 and 2000; 3000 orders give 150 customers, and 0
    // orders give 50.
    const int customers = static_cast<int>(std::min<long>(2000, std::max<long>(50, orders / 20)));
    const int staff = 30;
    {
        storage::Statement insert(db, "INSERT INTO COPMA VALUES (?,?,?)");
        for (int i = 1; i <= customers; ++i) {
            // The core name is drawn once so the full company name and the short name share it.
            std::string core = random.Pick(kCores);
            insert.Bind(Numbered("C", i, 4))
                .Bind(std::string(random.Pick(kCities)) + core + random.Pick(kTrades) + "有限公司")
                .Bind(core);
            insert.Run();
            insert.Reset();
        }
    }
    {
        storage::Statement insert(db, "INSERT INTO CMSMK VALUES (?,?,?)");
        for (int i = 1; i <= staff; ++i) {
            insert.Bind(Numbered("E", i, 3))
                .Bind(std::string(random.Pick(kSurnames)) + random.Pick(kGiven) + (random.Below(2) ? random.Pick(kGiven) : ""))
                .Bind(std::string(random.Pick(kDepts)));
            insert.Run();
            insert.Reset();
        }
    }

    // The orders run from 2026-01-01 over at least a year, at most 900 a day per type, so the
    // three-digit daily sequence of an order number never overflows.
    const long first = DaysFromCivil(2026, 1, 1);
    // One day per 1800 orders plus one, but never under 365 days: 3000 orders give 365, and
    // 1,000,000 give 557.
    const long span = std::max<long>(365, (orders + 1799) / 1800 + 1);
    storage::Statement order(db, "INSERT INTO RMATA VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    storage::Statement line(db, "INSERT INTO RMATB VALUES (?,?,?,?,?,?,?)");
    long day = -1;
    int sequence[2] = {0, 0};
    std::string date;
    for (long i = 0; i < orders; ++i) {
        // Spreads the orders evenly over the span. With 3000 orders over 365 days, i = 0 to 8 land
        // on day 0 and i = 9 starts day 1.
        const long d = orders > 0 ? i * span / orders : 0;
        if (d != day) {
            day = d;
            date = DateText(first + d);
            // Each type numbers its orders from 001 again on every new day, so type plus number
            // stays unique.
            sequence[0] = sequence[1] = 0;
        }
        // About one order in four is RM02 and the rest are RM01.
        const int t = random.Below(4) == 0 ? 1 : 0;
        const std::string type = t ? "RM02" : "RM01";
        const std::string number = date + Numbered("", ++sequence[t], 3);
        const int roll = random.Below(100);
        // From a roll of 0 to 99: below 70 gives approval 1, 70 to 94 gives 2, and 95 to 99 gives
        // 3.
        const int approval = roll < 70 ? 1 : roll < 95 ? 2 : 3;
        // Approval 2 gets no approval date and status 0 or 1. The others are approved 0 to 5 days
        // after the document date and get status 0 to 5.
        const std::string approved = approval == 2 ? std::string() : DateText(first + d + random.Below(6));
        const int status = approval == 2 ? random.Below(2) : random.Below(6);
        const int dispatch = random.Below(3);
        const int product = random.Below(8);
        order.Bind(type).Bind(number).Bind(type + number).Bind(date).Bind(approved)
            .Bind(Numbered("C", 1 + random.Below(customers), 4))
            .Bind(Numbered("E", 1 + random.Below(staff), 3))
            .Bind(approval).Bind(status).Bind(dispatch)
            .Bind(std::string(kProducts[product]) + " " + kModels[product] + Numbered("-", 100 + random.Below(900), 3))
            .Bind(std::string(kModels[product]) + Numbered("", random.Below(100000000), 8))
            .Bind(std::string(random.Pick(kFaults)));
        order.Run();
        order.Reset();
        const int lines = 1 + random.Below(3);
        for (int n = 1; n <= lines; ++n) {
            const int part = random.Below(10);
            // Each part index maps to a fixed number, so part 3 is always P-1111 with the fourth
            // part name.
            line.Bind(type).Bind(number).Bind(n)
                .Bind(Numbered("P-", 1000 + part * 37, 4)).Bind(std::string(kParts[part]))
                .Bind(1 + random.Below(3)).Bind(static_cast<double>(50 + random.Below(200) * 5));
            line.Run();
            line.Reset();
        }
    }
    // Nothing becomes visible to other connections until this commit, after every row is inserted.
    transaction.Commit();
}

}  // namespace znp::repaircalls
