/*
 * Keeps the catalogue of native functions as a constant table of rows and answers lookups by name
 * from it. A row refers to small parallel arrays that give the name, type, description id and
 * pointed type of each parameter. The first call of GetNativeFunctionInfo turns the rows into
 * CPlcFunTypeDef objects through FillNativeFunctionMap, with the assignment operator doing the
 * translation and loading the texts. Later calls search the finished map and hand out references
 * into it. GetNativeFunctionRows gives out the raw rows without building the map.
 */
#include "build/PlcNativeFunctions.h"

#include "core/PlcObject.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

namespace {

constexpr const char* kSource = "PlcNativeFunctions";
constexpr std::int32_t kFunction = PLCOBJ_FUNCTION;
// The length a STRING or WSTRING result gets.
constexpr int kResultStringLength = 32;

// Type codes as the rows hold them.
constexpr std::int32_t kNone = TYVAR_NONE;
constexpr std::int32_t kBool = TYVAR_BOOL;
constexpr std::int32_t kSint = TYVAR_SINT;
constexpr std::int32_t kInt = TYVAR_INT;
constexpr std::int32_t kUint = TYVAR_UINT;
constexpr std::int32_t kString = TYVAR_STRING;
constexpr std::int32_t kWString = TYVAR_WSTRING;
constexpr std::int32_t kPointer = TYVAR_POINTER;
constexpr std::int32_t kDate = TYVAR_DATE;
constexpr std::int32_t kLDate = TYVAR_LDATE;
constexpr std::int32_t kDT = TYVAR_DATE_AND_TIME;
constexpr std::int32_t kLDT = TYVAR_LDATE_AND_TIME;
constexpr std::int32_t kTOD = TYVAR_TIME_OF_DAY;
constexpr std::int32_t kLTOD = TYVAR_LTIME_OF_DAY;
// The codes from here to kAnyDate are generic and fix no single type. A row with such a result
// must name the parameters that decide it, or FillNativeFunctionMap rejects the row.
constexpr std::int32_t kAny = TYVAR_ANY;
constexpr std::int32_t kAnyNum = TYVAR_ANY_NUM;
constexpr std::int32_t kAnyInt = TYVAR_ANY_INT;
constexpr std::int32_t kAnyReal = TYVAR_ANY_REAL;
constexpr std::int32_t kAnyBit = TYVAR_ANY_BIT;
constexpr std::int32_t kAnyString = TYVAR_ANY_STRING;
constexpr std::int32_t kAnyDate = TYVAR_ANY_DATE;

// String-table ids of the categories.
constexpr std::int32_t kArithmetic = 1254;
constexpr std::int32_t kConversion = 1255;
constexpr std::int32_t kLogic = 1258;
constexpr std::int32_t kBitShift = 1260;
constexpr std::int32_t kSelection = 1261;
constexpr std::int32_t kStringCategory = 1262;
constexpr std::int32_t kDateCategory = 1279;
constexpr std::int32_t kDateAndTime = 1290;

// ---- parameter arrays ---------------------------------------------------------------------

// One input: the generated name "#0".
const std::int32_t tyAnyNum1[] = {kAnyNum};
const std::int32_t tyAnyReal1[] = {kAnyReal};
const std::int32_t tyAnyString1[] = {kAnyString};
const std::int32_t dsAbs[] = {1150};
// Shared by the one-input real functions from SQRT to FABS, so another id here changes the
// parameter text of all of them.
const std::int32_t dsReal1[] = {1151};
const std::int32_t dsLen[] = {1169};

// The arrays of one function run in parallel: entry i of names, types and description ids belongs
// to parameter i. A row takes them as bare pointers without a length, so each array needs at least
// as many entries as the row's parameter count; a shorter one would be read past its end.
const wchar_t* const nmAtan2[] = {L"X", L"Y"};
const std::int32_t tyAnyReal2[] = {kAnyReal, kAnyReal};
const std::int32_t dsAtan2[] = {1152, 1153};
const wchar_t* const nmPow[] = {L"Base", L"Expo"};
const std::int32_t dsPow[] = {1154, 1155};

const wchar_t* const nmShift[] = {L"IN", L"N"};
// The shift rows use the range 0 to 0, so IN alone decides the result and the integer type of N
// has no influence on it.
const std::int32_t tyShift[] = {kAnyBit, kAnyInt};
const std::int32_t dsShift[] = {1156, 1156};

const wchar_t* const nmSel[] = {L"G", L"In0", L"In1"};
// G only selects, so the SEL row starts its deciding range at 1: In0 and In1 give the result type,
// never the BOOL at index 0.
const std::int32_t tySel[] = {kBool, kAny, kAny};
const std::int32_t dsSel[] = {1158, 1159, 1160};
// Written out because the generated names would be "#0" and "#1", without the I.
const wchar_t* const nmMaxMin[] = {L"#I0", L"#I1"};
const std::int32_t tyAnyNum2[] = {kAnyNum, kAnyNum};
const std::int32_t dsMaxMin[] = {1161, 1162};
const wchar_t* const nmLimit[] = {L"IN", L"MN", L"MX"};
const std::int32_t tyAnyNum3[] = {kAnyNum, kAnyNum, kAnyNum};
const std::int32_t dsLimit[] = {1163, 1164, 1165};
const wchar_t* const nmMux[] = {L"K", L"I0", L"I1"};
// As with SEL, the selector K comes first and stays outside the deciding range, which is 1 to 2 in
// the MUX row.
const std::int32_t tyMux[] = {kAnyNum, kAny, kAny};
const std::int32_t dsMux[] = {1166, 1167, 1168};

const wchar_t* const nmLeftRight[] = {L"IN", L"L"};
const std::int32_t tyStringUint[] = {kAnyString, kUint};
const std::int32_t dsLeftRight[] = {1170, 1171};
const wchar_t* const nmMid[] = {L"IN", L"L", L"P"};
// Serves both MID and DELETE, whose parameters have the same types in the same order.
const std::int32_t tyStringUintUint[] = {kAnyString, kUint, kUint};
const std::int32_t dsMid[] = {1172, 1173, 1174};
const std::int32_t tyAnyString2[] = {kAnyString, kAnyString};
const std::int32_t dsConcat[] = {1175, 1176};
const wchar_t* const nmInsert[] = {L"IN1", L"IN2", L"P"};
const std::int32_t tyStringStringUint[] = {kAnyString, kAnyString, kUint};
const std::int32_t dsInsert[] = {1177, 1178, 1179};
const wchar_t* const nmDelete[] = {L"IN", L"L", L"P"};
const std::int32_t dsDelete[] = {1180, 1181, 1182};
const wchar_t* const nmReplace[] = {L"IN1", L"IN2", L"L", L"P"};
// The two strings must stay in front: the REPLACE row sums the sizes of parameters 0 to 1, and
// moving L or P among them would add the size of a number to the string result.
const std::int32_t tyReplace[] = {kAnyString, kAnyString, kUint, kUint};
const std::int32_t dsReplace[] = {1183, 1184, 1185, 1186};
const wchar_t* const nmFind[] = {L"IN1", L"IN2"};
const std::int32_t dsFind[] = {1187, 1188};

const wchar_t* const nmVal[] = {L"VAL"};
const std::int32_t tyAny1[] = {kAny};
const std::int32_t dsToString[] = {1249};
const wchar_t* const nmValFmt[] = {L"VAL", L"FMT"};
const std::int32_t tyToStringFormat[] = {kAny, kAnyString};
const std::int32_t dsToStringFormat[] = {1249, 1251};
const std::int32_t dsToWString[] = {1269};
// The format must be a WSTRING here, while TO_STRINGFORMAT accepts either string type through
// kAnyString.
const std::int32_t tyToWStringFormat[] = {kAny, kWString};
const std::int32_t dsToWStringFormat[] = {1269, 1271};

const wchar_t* const nmYmd[] = {L"YEAR", L"MONTH", L"DAY"};
const std::int32_t tyInt3[] = {kInt, kInt, kInt};
const std::int32_t dsYmd[] = {1275, 1276, 1277};
const wchar_t* const nmDayOfWeek[] = {L"in"};
const std::int32_t tyDayOfWeek[] = {kLDate};
const std::int32_t dsDayOfWeek[] = {1282};
const wchar_t* const nmSplitDate[] = {L"in", L"year", L"month", L"day"};
// The function's own result is a BOOL, so the date parts come back through pointers. The type
// behind each pointer stands at the same index in ptInt4, which makes year, month and day pointers
// to INT.
const std::int32_t tySplitDate[] = {kAnyDate, kPointer, kPointer, kPointer};
const std::int32_t dsSplitDate[] = {1284, 1285, 1285, 1285};
// The entry of the date input is not used: it is no pointer.
const std::int32_t ptInt4[] = {kInt, kInt, kInt, kInt};

const wchar_t* const nmConcatDT[] = {L"YEAR", L"MONTH", L"DAY", L"HOUR", L"MINUTE", L"SECOND"};
// Used by CONCAT_DT and also by CONCAT_LTOD, which takes six INT parts as well; a change for one
// changes the other.
const std::int32_t tyInt6[] = {kInt, kInt, kInt, kInt, kInt, kInt};
const std::int32_t dsConcatDT[] = {1292, 1293, 1294, 1295, 1296, 1297};
const wchar_t* const nmConcatLDT[] = {L"YEAR",   L"MONTH",       L"DAY",         L"HOUR",      L"MINUTE",
                                      L"SECOND", L"MILLISECOND", L"MICROSECOND", L"NANOSECOND"};
const std::int32_t tyInt9[] = {kInt, kInt, kInt, kInt, kInt, kInt, kInt, kInt, kInt};
const std::int32_t dsConcatLDT[] = {1299, 1300, 1301, 1302, 1303, 1304, 1305, 1306, 1307};
const wchar_t* const nmSplitDT[] = {L"IN", L"YEAR", L"MONTH", L"DAY", L"HOUR", L"MINUTE", L"SECOND"};
const std::int32_t tySplitDT[] = {kDT, kPointer, kPointer, kPointer, kPointer, kPointer, kPointer};
const std::int32_t dsSplitDT[] = {1309, 1310, 1310, 1310, 1310, 1310, 1310};
// Fits SPLIT_DT and SPLIT_LTOD alike, as both have one input followed by six pointers to INT. The
// leading kNone keeps the indexes in step with the parameters.
const std::int32_t ptInt7[] = {kNone, kInt, kInt, kInt, kInt, kInt, kInt};
const wchar_t* const nmSplitLDT[] = {L"IN",     L"YEAR",        L"MONTH",       L"DAY",       L"HOUR",
                                     L"MINUTE", L"SECOND",      L"MILLISECOND", L"MICROSECOND",
                                     L"NANOSECOND"};
const std::int32_t tySplitLDT[] = {kLDT,     kPointer, kPointer, kPointer, kPointer,
                                   kPointer, kPointer, kPointer, kPointer, kPointer};
const std::int32_t dsSplitLDT[] = {1312, 1313, 1313, 1313, 1313, 1313, 1313, 1313, 1313, 1313};
const std::int32_t ptInt10[] = {kNone, kInt, kInt, kInt, kInt, kInt, kInt, kInt, kInt, kInt};

const wchar_t* const nmDateTod[] = {L"DATE", L"TIME_OF_DAY"};
const std::int32_t tyDateTod[] = {kDate, kTOD};
const std::int32_t dsDateTod[] = {1340, 1318};
const wchar_t* const nmDateLTod[] = {L"DATE", L"LTIME_OF_DAY"};
const std::int32_t tyDateLTod[] = {kDate, kLTOD};
const std::int32_t dsDateLTod[] = {1340, 1319};
const wchar_t* const nmConcatTod[] = {L"HOUR", L"MINUTE", L"SECOND", L"MILLISECOND"};
// Holds the types of the parameters themselves, unlike ptInt4 with the same values, which holds
// the types behind pointers.
const std::int32_t tyInt4[] = {kInt, kInt, kInt, kInt};
const std::int32_t dsConcatTod[] = {1341, 1342, 1343, 1344};
const wchar_t* const nmConcatLTod[] = {L"HOUR",        L"MINUTE",      L"SECOND",
                                       L"MILLISECOND", L"MICROSECOND", L"NANOSECOND"};
const std::int32_t dsConcatLTod[] = {1341, 1342, 1343, 1344, 1345, 1346};
const wchar_t* const nmSplitTod[] = {L"TIME_OF_DAY", L"HOUR", L"MINUTE", L"SECOND", L"MILLISECOND"};
const std::int32_t tySplitTod[] = {kTOD, kPointer, kPointer, kPointer, kPointer};
// Entries after the first repeat the ids of dsConcatTod, so a split output and the matching concat
// input show the same text.
const std::int32_t dsSplitTod[] = {1318, 1341, 1342, 1343, 1344};
const std::int32_t ptInt5[] = {kNone, kInt, kInt, kInt, kInt};
const wchar_t* const nmSplitLTod[] = {L"TIME_OF_DAY", L"HOUR",        L"MINUTE",     L"SECOND",
                                      L"MILLISECOND", L"MICROSECOND", L"NANOSECOND"};
const std::int32_t tySplitLTod[] = {kLTOD, kPointer, kPointer, kPointer, kPointer, kPointer, kPointer};
const std::int32_t dsSplitLTod[] = {1319, 1341, 1342, 1343, 1344, 1345, 1346};

// ---- the table ----------------------------------------------------------------------------

// A function of one generic input "#0" whose type is the result's.
constexpr PLCOP_FUNTYPESDEF_INT_ Unary(const wchar_t* name, std::int32_t type, const std::int32_t* types,
                                       const std::int32_t* descs, std::int32_t description) {
  // The range 0 to 0 makes the single input decide the result. Null names lead to the generated
  // "#0", and the last null fits because no input is a pointer. The category is fixed to
  // arithmetic, so a function of another category needs a row written out in full, as NOT has.
  return {name, kFunction, type, 1, 0, 0, 0, nullptr, types, descs, description, kArithmetic, nullptr};
}

// A plain conversion: one untyped input "#0", a fixed result.
constexpr PLCOP_FUNTYPESDEF_INT_ Conversion(const wchar_t* name, std::int32_t type, std::int32_t description) {
  // The range -1 to -1 says that no parameter decides the result, so type must be a concrete code;
  // a generic one would be rejected when the map is filled. Without type and description arrays
  // the input gets TYVAR_NONE and an empty text.
  return {name, kFunction, type, 1, -1, -1, 0, nullptr, nullptr, nullptr, description, kConversion, nullptr};
}

// Values go by position: name, object kind, result type, parameter count, first and last deciding
// parameter, size-sum flag, then the names, types and description ids, the function's description,
// its category and the pointed types. CONCAT has 2, 0, 1, 1: two parameters, both deciding the
// type, with the result as large as both together. LEFT has 2, 0, 0, 0: only the string decides,
// and nothing is summed. Names must be in upper case, because lookups search for the upper-case
// form.
const PLCOP_FUNTYPESDEF_INT_ kRows[] = {
    Unary(L"ABS", kAnyNum, tyAnyNum1, dsAbs, 1189),
    Unary(L"SQRT", kAnyReal, tyAnyReal1, dsReal1, 1190),
    Unary(L"LN", kAnyReal, tyAnyReal1, dsReal1, 1191),
    Unary(L"LOG", kAnyReal, tyAnyReal1, dsReal1, 1192),
    Unary(L"EXP", kAnyReal, tyAnyReal1, dsReal1, 1193),
    Unary(L"SIN", kAnyReal, tyAnyReal1, dsReal1, 1194),
    Unary(L"COS", kAnyReal, tyAnyReal1, dsReal1, 1195),
    Unary(L"TAN", kAnyReal, tyAnyReal1, dsReal1, 1196),
    Unary(L"ASIN", kAnyReal, tyAnyReal1, dsReal1, 1197),
    Unary(L"ACOS", kAnyReal, tyAnyReal1, dsReal1, 1198),
    Unary(L"ATAN", kAnyReal, tyAnyReal1, dsReal1, 1199),
    {L"ATAN2", kFunction, kAnyReal, 2, 0, 1, 0, nmAtan2, tyAnyReal2, dsAtan2, 1200, kArithmetic, nullptr},
    Unary(L"SINH", kAnyReal, tyAnyReal1, dsReal1, 1201),
    Unary(L"COSH", kAnyReal, tyAnyReal1, dsReal1, 1202),
    Unary(L"TANH", kAnyReal, tyAnyReal1, dsReal1, 1203),
    Unary(L"CEIL", kAnyReal, tyAnyReal1, dsReal1, 1204),
    Unary(L"FLOOR", kAnyReal, tyAnyReal1, dsReal1, 1205),
    Unary(L"FABS", kAnyReal, tyAnyReal1, dsReal1, 1253),
    {L"POW", kFunction, kAnyReal, 2, 0, 1, 0, nmPow, tyAnyReal2, dsPow, 1206, kArithmetic, nullptr},
    {L"SHL", kFunction, kAnyBit, 2, 0, 0, 0, nmShift, tyShift, dsShift, 1207, kBitShift, nullptr},
    {L"SHR", kFunction, kAnyBit, 2, 0, 0, 0, nmShift, tyShift, dsShift, 1208, kBitShift, nullptr},
    {L"ROR", kFunction, kAnyBit, 2, 0, 0, 0, nmShift, tyShift, dsShift, 1209, kBitShift, nullptr},
    {L"ROL", kFunction, kAnyBit, 2, 0, 0, 0, nmShift, tyShift, dsShift, 1210, kBitShift, nullptr},
    {L"SEL", kFunction, kAny, 3, 1, 2, 0, nmSel, tySel, dsSel, 1211, kSelection, nullptr},
    {L"MAX", kFunction, kAnyNum, 2, 0, 1, 0, nmMaxMin, tyAnyNum2, dsMaxMin, 1212, kSelection, nullptr},
    {L"MIN", kFunction, kAnyNum, 2, 0, 1, 0, nmMaxMin, tyAnyNum2, dsMaxMin, 1213, kSelection, nullptr},
    {L"LIMIT", kFunction, kAnyNum, 3, 0, 2, 0, nmLimit, tyAnyNum3, dsLimit, 1214, kSelection, nullptr},
    {L"MUX", kFunction, kAny, 3, 1, 2, 0, nmMux, tyMux, dsMux, 1215, kSelection, nullptr},
    {L"LEN", kFunction, kUint, 1, -1, -1, 0, nullptr, tyAnyString1, dsLen, 1216, kStringCategory, nullptr},
    {L"LEFT", kFunction, kAnyString, 2, 0, 0, 0, nmLeftRight, tyStringUint, dsLeftRight, 1217, kStringCategory,
     nullptr},
    {L"RIGHT", kFunction, kAnyString, 2, 0, 0, 0, nmLeftRight, tyStringUint, dsLeftRight, 1218, kStringCategory,
     nullptr},
    {L"MID", kFunction, kAnyString, 3, 0, 0, 0, nmMid, tyStringUintUint, dsMid, 1219, kStringCategory, nullptr},
    {L"CONCAT", kFunction, kAnyString, 2, 0, 1, 1, nullptr, tyAnyString2, dsConcat, 1220, kStringCategory, nullptr},
    {L"INSERT", kFunction, kAnyString, 3, 0, 1, 1, nmInsert, tyStringStringUint, dsInsert, 1221, kStringCategory,
     nullptr},
    {L"DELETE", kFunction, kAnyString, 3, 0, 0, 0, nmDelete, tyStringUintUint, dsDelete, 1222, kStringCategory,
     nullptr},
    {L"REPLACE", kFunction, kAnyString, 4, 0, 1, 1, nmReplace, tyReplace, dsReplace, 1223, kStringCategory,
     nullptr},
    {L"FIND", kFunction, kUint, 2, 0, 0, 0, nmFind, tyAnyString2, dsFind, 1224, kStringCategory, nullptr},
    {L"TO_STRING", kFunction, kString, 1, -1, -1, 0, nmVal, tyAny1, dsToString, 1250, kConversion, nullptr},
    {L"TO_STRINGFORMAT", kFunction, kString, 2, -1, -1, 0, nmValFmt, tyToStringFormat, dsToStringFormat, 1252,
     kConversion, nullptr},
    {L"TO_WSTRING", kFunction, kWString, 1, -1, -1, 0, nmVal, tyAny1, dsToWString, 1270, kConversion, nullptr},
    {L"TO_WSTRINGFORMAT", kFunction, kWString, 2, -1, -1, 0, nmValFmt, tyToWStringFormat, dsToWStringFormat, 1272,
     kConversion, nullptr},
    {L"CONCAT_DATE", kFunction, kDate, 3, -1, -1, 0, nmYmd, tyInt3, dsYmd, 1278, kDateCategory, nullptr},
    {L"CONCAT_LDATE", kFunction, kLDate, 3, -1, -1, 0, nmYmd, tyInt3, dsYmd, 1278, kDateCategory, nullptr},
    {L"DAY_OF_WEEK", kFunction, kSint, 1, -1, -1, 0, nmDayOfWeek, tyDayOfWeek, dsDayOfWeek, 1281, kDateCategory,
     nullptr},
    {L"SPLIT_DATE", kFunction, kBool, 4, -1, -1, 0, nmSplitDate, tySplitDate, dsSplitDate, 1283, kDateCategory,
     ptInt4},
    {L"CONCAT_DT", kFunction, kDT, 6, -1, -1, 0, nmConcatDT, tyInt6, dsConcatDT, 1291, kDateAndTime, nullptr},
    {L"CONCAT_LDT", kFunction, kLDT, 9, -1, -1, 0, nmConcatLDT, tyInt9, dsConcatLDT, 1298, kDateAndTime, nullptr},
    {L"SPLIT_DT", kFunction, kBool, 7, -1, -1, 0, nmSplitDT, tySplitDT, dsSplitDT, 1308, kDateAndTime, ptInt7},
    {L"SPLIT_LDT", kFunction, kBool, 10, -1, -1, 0, nmSplitLDT, tySplitLDT, dsSplitLDT, 1311, kDateAndTime,
     ptInt10},
    {L"CONCAT_DATE_TOD", kFunction, kDT, 2, -1, -1, 0, nmDateTod, tyDateTod, dsDateTod, 1316, kDateCategory,
     nullptr},
    {L"CONCAT_DATE_LTOD", kFunction, kLDT, 2, -1, -1, 0, nmDateLTod, tyDateLTod, dsDateLTod, 1317, kDateCategory,
     nullptr},
    {L"CONCAT_TOD", kFunction, kTOD, 4, -1, -1, 0, nmConcatTod, tyInt4, dsConcatTod, 1347, kDateCategory, nullptr},
    {L"CONCAT_LTOD", kFunction, kLTOD, 6, -1, -1, 0, nmConcatLTod, tyInt6, dsConcatLTod, 1348, kDateCategory,
     nullptr},
    {L"SPLIT_TOD", kFunction, kBool, 5, -1, -1, 0, nmSplitTod, tySplitTod, dsSplitTod, 1349, kDateCategory, ptInt5},
    {L"SPLIT_LTOD", kFunction, kBool, 7, -1, -1, 0, nmSplitLTod, tySplitLTod, dsSplitLTod, 1350, kDateCategory,
     ptInt7},
    Conversion(L"TO_BOOL", TYVAR_BOOL, 1225),
    Conversion(L"TO_SINT", TYVAR_SINT, 1226),
    Conversion(L"TO_USINT", TYVAR_USINT, 1227),
    Conversion(L"TO_INT", TYVAR_INT, 1228),
    Conversion(L"TO_UINT", TYVAR_UINT, 1229),
    Conversion(L"TO_DINT", TYVAR_DINT, 1240),
    Conversion(L"TO_UDINT", TYVAR_UDINT, 1241),
    Conversion(L"TO_LINT", TYVAR_LINT, 1265),
    Conversion(L"TO_ULINT", TYVAR_ULINT, 1266),
    Conversion(L"TO_REAL", TYVAR_REAL, 1242),
    Conversion(L"TO_LREAL", TYVAR_LREAL, 1248),
    Conversion(L"TO_POINTER", TYVAR_POINTER, 1268),
    {L"MOD", kFunction, kAnyNum, 2, 0, 1, 0, nullptr, nullptr, nullptr, 1243, kArithmetic, nullptr},
    {L"NOT", kFunction, kAnyNum, 1, 0, 0, 0, nullptr, nullptr, nullptr, 1244, kLogic, nullptr},
    Conversion(L"TO_BYTE", TYVAR_BYTE, 1245),
    Conversion(L"TO_WORD", TYVAR_WORD, 1246),
    Conversion(L"TO_DWORD", TYVAR_DWORD, 1247),
    Conversion(L"TO_LWORD", TYVAR_LWORD, 1267),
    Conversion(L"TO_TIME", TYVAR_TIME, 1273),
    Conversion(L"TO_LTIME", TYVAR_LTIME, 1274),
    Conversion(L"TO_DATE", TYVAR_DATE, 1286),
    Conversion(L"TO_LDATE", TYVAR_LDATE, 1287),
    Conversion(L"TO_DATE_AND_TIME", TYVAR_DATE_AND_TIME, 1288),
    Conversion(L"TO_LDATE_AND_TIME", TYVAR_LDATE_AND_TIME, 1289),
    Conversion(L"TO_TIME_OF_DAY", TYVAR_TIME_OF_DAY, 1314),
    Conversion(L"TO_LTIME_OF_DAY", TYVAR_LTIME_OF_DAY, 1315),
};

// Adding or removing a row means changing this number too, so a row lost by accident stops the
// build.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 81, "the catalogue has 81 rows");

// Relies on the generic codes being consecutive in TYVAR: a code inserted between TYVAR_ANY and
// TYVAR_ANY_DATE would count as generic too.
bool IsGeneric(std::int32_t type) { return type >= TYVAR_ANY && type <= TYVAR_ANY_DATE; }

// The translated text of a string-table id.
CString Text(std::int32_t id) { return LoadTranslatedString(static_cast<UINT>(id)); }

}  // namespace

// TYVAR_UNDEF marks a definition not filled from a row, which is what a lookup of an unknown name
// returns.
CPlcFunTypeDef::CPlcFunTypeDef() { retType.SetType(TYVAR_UNDEF, TYVAR_NONE, 0); }

// Leaves the work to the assignment, so construction and assignment translate a row in the same
// way.
CPlcFunTypeDef::CPlcFunTypeDef(const PLCOP_FUNTYPESDEF_INT_& row) { *this = row; }

CPlcFunTypeDef& CPlcFunTypeDef::operator=(const PLCOP_FUNTYPESDEF_INT_& row) {
  name = row.name != nullptr ? row.name : L"";
  objType = row.objType;
  numPars = row.numPars;
  retTypeFirstPar = row.retTypeFirstPar;
  retTypeLastPar = row.retTypeLastPar;
  retSizeSumOfPars = row.retSizeSumOfPars != 0;

  const TYVAR result = static_cast<TYVAR>(row.retType);
  // Only the concrete string types get the fixed length. TO_STRING has a STRING result and gets
  // 32; CONCAT has the generic kAnyString and gets 0, since its size depends on the parameters of
  // the call.
  const bool stringResult = result == TYVAR_STRING || result == TYVAR_WSTRING;
  // The pointed type is TYVAR_NONE for every result, so TO_POINTER yields a pointer without a
  // target type.
  retType.SetType(result, TYVAR_NONE, stringResult ? kResultStringLength : 0);

  // The texts are loaded now and kept. In the shared map that happens once, so a later change of
  // language does not reach entries already built.
  description = Text(row.descriptionId);
  category = Text(row.categoryId);

  // Assigning over a filled definition must not leave its old parameters in front of the new ones.
  parTypes.clear();
  parNames.clear();
  parDescriptions.clear();
  // The row's count is the only limit for reading the arrays below, so it must not exceed the
  // length of any array that is given.
  for (int i = 0; i < row.numPars; ++i) {
    CString parName;
    if (row.parNames != nullptr)
      parName = row.parNames[i];
    else
      parName.Format(L"#%d", i);
    // Each pass adds one entry to each of the three vectors, even where the row has no array, so
    // one index finds the same parameter in all of them.
    parNames.push_back(parName);
    parDescriptions.push_back(row.parDescIds != nullptr ? Text(row.parDescIds[i]) : CString());
    // MOD and NOT have no type array, so their inputs become TYVAR_NONE although their results are
    // generic.
    const TYVAR type = row.parTypes != nullptr ? static_cast<TYVAR>(row.parTypes[i]) : TYVAR_NONE;
    const bool addressing = type == TYVAR_POINTER || type == TYVAR_REFERENCE;
    // Pointed types count only for pointers and references. In SPLIT_DATE, parameter 0 is kAnyDate
    // and gets TYVAR_NONE despite the kInt in ptInt4, while parameter 1 is a pointer and gets INT.
    const TYVAR pointed =
        addressing && row.parPointedTypes != nullptr ? static_cast<TYVAR>(row.parPointedTypes[i]) : TYVAR_NONE;
    CPlcType parType;
    parType.SetType(type, pointed, 0);
    parTypes.push_back(parType);
  }
  return *this;
}

// The span covers a constant array with static lifetime, so it stays valid for the whole run and
// can be passed on to FillNativeFunctionMap.
std::span<const PLCOP_FUNTYPESDEF_INT_> GetNativeFunctionRows() { return kRows; }

// Adds to what the map already holds and stops at the first bad row. After false, the rows before
// the bad one are in the map and the ones after it are not.
bool FillNativeFunctionMap(std::span<const PLCOP_FUNTYPESDEF_INT_> rows, CPlcNativeFunctionMap& map) {
  for (const PLCOP_FUNTYPESDEF_INT_& row : rows) {
    // A generic result can only be resolved through parameters, so both ends of the range must be
    // set. CONCAT passes with kAnyString and 0 to 1, LEN passes with -1 to -1 because kUint is
    // concrete, and kAnyString with -1 at either end fails.
    if (IsGeneric(row.retType) && (row.retTypeFirstPar < 0 || row.retTypeLastPar < 0)) {
      ProgramError(kSource, 103, L"a native function with a generic result names no deciding parameter");
      return false;
    }
    // The key is the name exactly as the row spells it, with no change of case. If two rows share
    // a name, the later one replaces the earlier.
    map[CString(row.name)] = CPlcFunTypeDef(row);
  }
  return true;
}

// The returned reference points to a static object, either a map entry or the empty definition, so
// callers may keep it and must not free it.
const CPlcFunTypeDef& GetNativeFunctionInfo(const wchar_t* name, bool* found) {
  // One object stands for all unknown names. Its empty fields are no error report, so a caller
  // that must tell a miss from a hit passes found.
  static const CPlcFunTypeDef empty;
  // Filled once, on first use, under the guard of a local static's
  // initialisation: units compiled on several threads only read it.
  static const CPlcNativeFunctionMap map = [] {
    CPlcNativeFunctionMap rows;
    FillNativeFunctionMap(kRows, rows);
    return rows;
  }();
  // A null name becomes the empty string, which no row uses, so it ends as an ordinary miss. The
  // copy is needed because MakeUpper changes the string in place; "to_Int" is searched as
  // "TO_INT".
  CString key(name != nullptr ? name : L"");
  key.MakeUpper();
  // Cleared before the search, so a miss reports false whatever the caller's variable held. The
  // pointer may be null when only the definition matters.
  if (found != nullptr) *found = false;
  const auto it = map.find(key);
  if (it == map.end()) return empty;
  if (found != nullptr) *found = true;
  return it->second;
}
