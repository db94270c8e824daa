// What the row-by-row fill (each chosen code checked as if typed into its cell, then painted) left
// in the grid in InitInputRowEdit.FilledRowsHoldWhatTheRowByRowFillGave, recorded on SQLite and
// checked on PostgreSQL: for each row its unsaved mark and non-empty texts by column, its colours
// (g grey, . white) and alignments (L, C, R) of every column; then the totals, the method label,
// the marks, the cursor and the boxes shown. Remade with COSTING_RECORD_FILLED_ROWS=<file>.
#pragma once

namespace openingtest {

// Holds the expected grid dump as one raw string in three sections, each opened by a "==" line: an
// empty warehouse, a warehouse with rows and costing by inventory. Colours and alignments are read
// by position from column 0, so the first run of R covers columns 33 to 37. The last row of a
// section, 合计, sums the rows above: 5000.00 + 3000.00 + 200.00 gives 8200.00 in column 33, and
// unsaved rows add nothing because they have no quantity. Line breaks and blanks inside the
// delimiters, including the break right after the opening one, belong to the value.
inline const char *const kFilledRows = R"~(
== empty warehouse of planned price
row 1 unsaved 1=G01|2=计划甲|3=A-G01|4=S-G01|5=个|16=一G01|32=G02|34=7.1250|36=7.1250|50=140301|51=原料及主要材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 2 unsaved 1=G02|2=售价乙|3=A-G02|4=S-G02|5=个|16=一G02|50=140502|51=外购商品
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 3 unsaved 1=G03|2=均价丙|3=A-G03|4=S-G03|5=个|16=一G03|26=42|41=12|42=年|50=140302|51=辅助材料
  colours ..gggg.gggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 4 unsaved 1=G04|2=移动丁|3=A-G04|4=S-G04|5=个|16=一G04|41=6|50=140501|51=产成品
  colours ..ggggggggggggggggggggggggggggggg...gg.g.gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 5 unsaved 1=G05|2=先进戊|3=A-G05|4=S-G05|5=个|16=一G05|41=3|42=日
  colours ..ggggggggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 6 unsaved 1=G06|2=无法己|3=A-G06|4=S-G06|5=个|16=一G06|50=140301|51=原料及主要材料
  colours ......gggggggggg..................gg...ggggg.................................................
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 7 unsaved 1=G08|2=计划辛|3=A-G08|4=S-G08|5=个|16=一G08|50=141101|51=包装物
  colours ..gggg.gggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 8 unsaved 1=0102003|2=深沟球轴承|3=ZC-6205|4=6205-2RS|5=个|34=12.5000|36=12.5000|50=140302|51=辅助材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 9 unsaved 1=0302001|2=劳保手套|3=LBST|4=棉纱|5=双|50=141102|51=低值易耗品
  colours ..gggg.gggggggggggggggggggggggggg...gg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 10 1=合计|33=0.00|35=0.00|37=0.00|89=0.00|90=0.00|91=0.00|92=0.00
  colours ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
totals 0.00 / 0.00
method 计价方式：计划价法 / 全月平均法
edited 1 unsaved 9 cursor 0,0
box 存货G06没有计价方式，不能记账。
box 您没有该存货的数据权限。
== warehouse with rows
row 1 0=QC0101|1=0101001|2=热轧钢板|3=GB-Q235-6|4=Q235 6mm|5=千克|33=5000.00|34=4.20|35=21000.00|38=2023/12/31|44=0001|45=江南钢贸|46=05|47=仓储部|50=140301|51=原料及主要材料|88=1
  colours ..ggggg.........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 2 0=QC0102|1=0101002|2=圆钢|3=YG-45-50|4=45# φ50|5=千克|33=3000.00|34=4.80|35=14400.00|38=2023/12/31|44=0001|45=江南钢贸|46=05|47=仓储部|50=140301|51=原料及主要材料|88=2
  colours ..ggggg.........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 3 0=QC0103|1=0302001|2=劳保手套|3=LBST|4=棉纱|5=双|6=白色|33=200.00|34=6.50|35=1300.00|38=2023/12/31|46=05|47=仓储部|50=141102|51=低值易耗品|88=3
  colours ..gggg..........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 4 unsaved 1=G01|2=计划甲|3=A-G01|4=S-G01|5=个|16=一G01|32=G02|34=9.5000|50=140301|51=原料及主要材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 5 unsaved 1=G02|2=售价乙|3=A-G02|4=S-G02|5=个|16=一G02|34=3.0000|50=140502|51=外购商品
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 6 unsaved 1=G03|2=均价丙|3=A-G03|4=S-G03|5=个|16=一G03|26=42|34=0.0000|35=0.0000|41=12|42=年|50=140302|51=辅助材料
  colours ..gggg.gggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 7 unsaved 1=G04|2=移动丁|3=A-G04|4=S-G04|5=个|16=一G04|34=2.3457|41=6|50=140501|51=产成品
  colours ..ggggggggggggggggggggggggggggggg...gg.g.gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 8 unsaved 1=G05|2=先进戊|3=A-G05|4=S-G05|5=个|16=一G05|34=0.0000|41=3|42=日
  colours ..ggggggggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 9 unsaved 1=G08|2=计划辛|3=A-G08|4=S-G08|5=个|16=一G08|34=7.0000|50=141101|51=包装物
  colours ..gggg.gggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 10 unsaved 1=0102003|2=深沟球轴承|3=ZC-6205|4=6205-2RS|5=个|34=0.0000|35=0.0000|50=140302|51=辅助材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 11 unsaved 1=0302001|2=劳保手套|3=LBST|4=棉纱|5=双|34=0.0000|35=0.0000|50=141102|51=低值易耗品
  colours ..gggg.gggggggggggggggggggggggggg...gg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 12 1=合计|33=8200.00|35=36700.00|37=0.00|89=0.00|90=0.00|91=0.00|92=0.00
  colours ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
totals 8200.00 / 36700.00
method 计价方式：全月平均法 / 全月平均法
edited 1 unsaved 8 cursor 0,0
box 您没有该存货的数据权限。
== costing by inventory
row 1 0=QC0101|1=0101001|2=热轧钢板|3=GB-Q235-6|4=Q235 6mm|5=千克|33=5000.00|34=4.20|35=21000.00|38=2023/12/31|44=0001|45=江南钢贸|46=05|47=仓储部|50=140301|51=原料及主要材料|88=1
  colours ..ggggg.........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 2 0=QC0102|1=0101002|2=圆钢|3=YG-45-50|4=45# φ50|5=千克|33=3000.00|34=4.80|35=14400.00|38=2023/12/31|44=0001|45=江南钢贸|46=05|47=仓储部|50=140301|51=原料及主要材料|88=2
  colours ..ggggg.........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 3 0=QC0103|1=0302001|2=劳保手套|3=LBST|4=棉纱|5=双|6=白色|33=200.00|34=6.50|35=1300.00|38=2023/12/31|46=05|47=仓储部|50=141102|51=低值易耗品|88=3
  colours ..gggg..........ggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 4 unsaved 1=G01|2=计划甲|3=A-G01|4=S-G01|5=个|16=一G01|32=G02|34=7.1250|36=7.1250|50=140301|51=原料及主要材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 5 unsaved 1=G02|2=售价乙|3=A-G02|4=S-G02|5=个|16=一G02|50=140502|51=外购商品
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 6 unsaved 1=G03|2=均价丙|3=A-G03|4=S-G03|5=个|16=一G03|26=42|34=0.0000|35=0.0000|41=12|42=年|50=140302|51=辅助材料
  colours ..gggg.gggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 7 unsaved 1=G04|2=移动丁|3=A-G04|4=S-G04|5=个|16=一G04|34=2.3457|41=6|50=140501|51=产成品
  colours ..ggggggggggggggggggggggggggggggg...gg.g.gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 8 unsaved 1=G05|2=先进戊|3=A-G05|4=S-G05|5=个|16=一G05|34=0.0000|41=3|42=日
  colours ..ggggggggggggggggggggggggggggggg...gg...gg..g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 9 unsaved 1=G08|2=计划辛|3=A-G08|4=S-G08|5=个|16=一G08|50=141101|51=包装物
  colours ..gggg.gggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 10 unsaved 1=0102003|2=深沟球轴承|3=ZC-6205|4=6205-2RS|5=个|34=12.5000|36=12.5000|50=140302|51=辅助材料
  colours ..ggggggggggggggggggggggggggggggg.gggg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 11 unsaved 1=0302001|2=劳保手套|3=LBST|4=棉纱|5=双|34=0.0000|35=0.0000|50=141102|51=低值易耗品
  colours ..gggg.gggggggggggggggggggggggggg...gg.ggggg.g.g.g.g.g.g.................................gggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
row 12 1=合计|33=8200.00|35=36700.00|37=0.00|89=0.00|90=0.00|91=0.00|92=0.00
  colours ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
  aligned LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRRRLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLRRRR
totals 8200.00 / 36700.00
method 计价方式：全月平均法 / 全月平均法
edited 1 unsaved 8 cursor 0,0
box 该存货没有设置计价方式，不能录入期初。
box 您没有该存货的数据权限。
)~";

} // namespace openingtest
