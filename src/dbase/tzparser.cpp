// The key-expression compiler: a lexer and a precedence-climbing parser
// that emit the program in the order left operand, right operand,
// operation, checking every operation's operand types as it goes.
#include "dbase/tzparser.h"

#include <cstdlib>

#include "base/keptview.h"
#include "dbase/engine.h"
#include "dbase/tzutils.h"

namespace dbase {
namespace {

using expr::Op;

// Letters and digits of the C locale, whatever locale the program runs in.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The dot belongs to names so that .AND., .NOT. and .T. are read as one token. A number therefore
// has to start with a digit: 0.5, not .5.
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == '.'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
// Bytes outside a to z pass unchanged, so accented letters keep their case.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

enum class Tok { kEnd, kNumber, kString, kName, kField, kOp, kLParen, kRParen, kComma, kOther };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;      // name, string literal, operator
  double number = 0;
  const expr::Keyword* keyword = nullptr;
  bool call = false;     // a name followed by "("
  // `field` counts from 1. `area` is 0 for a field without an alias, which means the selected
  // area.
  int field = 0, area = 0;
  char fieldType = 0;
};

// Thrown from any depth of the parser and caught in AssignExpr, where it becomes an engine error.
struct CompileError {
  std::string message;
};

// Compiles one text in one pass, with a single token of lookahead in tok_. For A+B*2 the steps are
// A, B, 2, *, +. While tokens are read, the lexer also gathers the pool size, width and decimals
// from which FixLength derives the result's length.
class Compiler {
 public:
  Compiler(Engine& engine, std::string_view text) : engine_(engine), text_(text) {}
  template <base::TemporaryString T>
  Compiler(Engine&, T&&) = delete;  // keeps a view of the text

  std::unique_ptr<CompiledExpression> Run() {
    auto e = std::make_unique<CompiledExpression>();
    e->text = std::string(text_);
    // Only borrowed: `e` keeps ownership, so a thrown error frees the unfinished program.
    out_ = e.get();
    Next();
    char type = Expression(1, 0);
    // A complete expression followed by anything else, such as "A B", is an error.
    if (tok_.kind != Tok::kEnd) throw CompileError{"Syntax error"};
    out_->steps.push_back({});
    e->resultType = type;
    FixLength(*e);
    return e;
  }

  // Shows up to 51 characters around the point the lexer has reached. At position 80 the window
  // starts at 29, and "..." marks each side where text was left out.
  std::string Context() const {
    size_t pos = std::min(pos_, text_.size());
    std::string s = pos <= 50 ? "[" : "[...";
    size_t from = pos <= 50 ? 0 : pos - 51;
    std::string_view rest = text_.substr(from);
    if (rest.size() > 51) return s + std::string(rest.substr(0, 51)) + "...]";
    return s + std::string(rest) + "]";
  }

 private:
  // ---- lexer
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // The latest operand wins. A literal or keyword resets the width to 0, so a width survives only
  // if a field was read last.
  void Remember(int width, int decimals) {
    width_ = width;
    decimals_ = decimals;
  }

  void Next() {
    // The fresh token has kind kEnd, so running out of text needs no further step.
    tok_ = Token{};
    SkipBlanks();
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    if (c == '"' || c == '\'') {
      // A literal ends at the next quote of the same kind; the other kind may stand inside it.
      size_t close = text_.find(c, pos_ + 1);
      if (close == std::string_view::npos) {
        // Moves to the end so that the error context shows the tail of the text.
        pos_ = text_.size();
        throw CompileError{"Syntax error"};
      }
      tok_.kind = Tok::kString;
      tok_.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      pool_ += tok_.text.size() + 1;
      Remember(0, 2);
      return;
    }
    if (IsDigit(c)) {
      size_t start = pos_;
      bool point = false;
      while (pos_ < text_.size()) {
        char d = text_[pos_];
        if (IsDigit(d) || d == 'E' || d == 'e') ++pos_;
        else if (d == '.' && !point) point = true, ++pos_;
        else break;
      }
      tok_.kind = Tok::kNumber;
      tok_.number = TextToDouble(text_.substr(start, pos_ - start));
      Remember(0, 2);
      return;
    }
    if (IsNameStart(c)) {
      LexName();
      return;
    }
    // The first character is consumed here, so `peek` looks at the second one of a pair such as
    // "<=".
    ++pos_;
    tok_.kind = Tok::kOp;
    auto peek = [&](char n) { return pos_ < text_.size() && text_[pos_] == n; };
    switch (c) {
      case '=': tok_.text = peek('=') ? (++pos_, "==") : "="; return;
      case '<':
        if (peek('=')) ++pos_, tok_.text = "<=";
        else if (peek('>')) ++pos_, tok_.text = "<>";
        else tok_.text = '<';
        return;
      case '>': tok_.text = peek('=') ? (++pos_, ">=") : ">"; return;
      case '#': tok_.text = "<>"; return;
      // Both spellings of power become "^", so the parser meets only one.
      case '*': tok_.text = peek('*') ? (++pos_, '^') : '*'; return;
      case '$': case '+': case '-': case '/': case '^': tok_.text = std::string(1, c); return;
      case '(': tok_.kind = Tok::kLParen; return;
      case ')': tok_.kind = Tok::kRParen; return;
      case ',': tok_.kind = Tok::kComma; return;
      default: tok_.kind = Tok::kOther; return;
    }
  }

  void LexName() {
    std::string name;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) name += Upper(text_[pos_++]);
    std::string alias;
    // What was read so far turns out to be an alias. The field name behind the arrow is read
    // without dots.
    if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] == '>') {
      pos_ += 2;
      alias = name;
      name.clear();
      while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '_'))
        name += Upper(text_[pos_++]);
    }
    // Looks past blanks for "(" without moving pos_, so "UPPER (NAME)" is a call too.
    size_t after = pos_;
    while (after < text_.size() && (text_[after] == ' ' || text_[after] == '\t')) ++after;
    const bool call = after < text_.size() && text_[after] == '(';
    tok_.text = name;
    tok_.call = call;
    // A field hides a keyword of the same name unless a parenthesis follows: DATE can be a field
    // while DATE() is the function.
    if (!call && LookUpField(alias, name)) return;
    if (!alias.empty()) throw CompileError{"Syntax error"};
    // Keywords with a minLength may be shortened: with a minLength of 4, SUBSTR would accept SUBS
    // but not SUB. The first match in the table wins.
    for (const auto& k : expr::kKeywords) {
      bool match = name == k.name ||
                   (k.minLength && name.size() >= k.minLength && name.size() < k.name.size() &&
                    k.name.substr(0, name.size()) == name);
      if (match) {
        tok_.kind = Tok::kName;
        tok_.keyword = &k;
        pool_ += k.reserve;
        Remember(0, 2);
        return;
      }
    }
    throw CompileError{"Syntax error"};
  }

  // Fills tok_ only when the field exists. Without an alias the selected area is searched; with
  // one, areas 1 to 32 are, comparing the first 10 characters of the alias.
  bool LookUpField(const std::string& alias, const std::string& name) {
    WorkArea* area = nullptr;
    int areaNo = 0;
    if (alias.empty()) {
      area = engine_.Area();
    } else {
      for (int n = 1; n <= 32 && !area; ++n) {
        WorkArea* a = engine_.AreaAt(n);
        if (a && a->table.file && a->alias.substr(0, 10) == alias.substr(0, 10)) area = a, areaNo = n;
      }
    }
    if (!area || !area->table.file) return false;
    const auto& fields = area->table.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != name) continue;
      const FieldInfo& f = fields[i];
      tok_.kind = Tok::kField;
      tok_.field = int(i) + 1;
      tok_.area = areaNo;
      tok_.fieldType = f.type == 'F' ? 'N' : f.type;
      if (f.type == 'C') pool_ += f.width + 1u;
      width_ = f.width;
      // decimals_ is still negative only if nothing before set it. So a numeric field that comes
      // first brings its own decimals, and a later one sets 2.
      if (f.type == 'N' || f.type == 'F') decimals_ = decimals_ < 0 ? f.decimals : 2;
      return true;
    }
    return false;
  }

  // ---- parser
  void Emit(Op op, int argc = 0) {
    CompiledExpression::Cell c;
    c.op = op;
    c.argc = argc;
    out_->steps.push_back(std::move(c));
  }
  void EmitPush(Value v) {
    CompiledExpression::Cell c;
    c.op = Op::kPush;
    c.type = v.type;
    c.literal = std::move(v);
    out_->steps.push_back(std::move(c));
  }

  // Null means that the token cannot continue an expression, which is how Expression finds its
  // end.
  static const expr::BinaryRule* BinaryOf(const Token& t) {
    std::string_view name;
    if (t.kind == Tok::kOp) name = t.text;
    else if (t.kind == Tok::kName && (t.text == ".AND." || t.text == ".OR.")) name = t.text;
    else return nullptr;
    // The rule table lists power under this text, which also appears in the mismatch message.
    if (name == "^") name = "** or ^";
    for (const auto& r : expr::kBinary)
      if (r.shown == name) return &r;
    return nullptr;
  }

  char Expression(int minLevel, int depth) {
    // `depth` is passed by value, so it falls back by itself on return. The limit bounds the
    // recursion for deeply nested text.
    if (++depth > expr::kMaxDepth) throw CompileError{"Parser_stack_overflow"};
    char left = Unary(depth);
    for (;;) {
      const expr::BinaryRule* rule = BinaryOf(tok_);
      if (!rule || rule->level < minLevel) return left;
      Next();
      // Parsing the right side one level higher makes equal levels group from the left: 10-4-3 is
      // (10-4)-3, which is 3.
      char right = Expression(rule->level + 1, depth);
      char result = 0;
      // The rules come in threes: left type, right type, result type. No matching triple leaves
      // `result` at 0, a type mismatch.
      for (size_t i = 0; i + 3 <= rule->pairs.size(); i += 3)
        if (rule->pairs[i] == left && rule->pairs[i + 1] == right) result = rule->pairs[i + 2];
      if (!result)
        throw CompileError{"PARSER:Type mismatch in expression \"" + std::string(rule->shown) + "\""};
      Emit(rule->op, 2);
      left = result;
    }
  }

  // The prefix takes a single operand, so it binds tighter than any binary operator: -2^2 is
  // (-2)^2. Two prefixes in a row are a syntax error, because Operand accepts none.
  char Unary(int depth) {
    std::string shown;
    Op op = Op::kEnd;
    if (tok_.kind == Tok::kOp && tok_.text == "-") op = Op::kNeg, shown = "Unary -";
    else if (tok_.kind == Tok::kOp && tok_.text == "+") op = Op::kPlus, shown = "Unary +";
    else if (tok_.kind == Tok::kName && tok_.text == ".NOT.") op = Op::kNot, shown = ".NOT.";
    if (op == Op::kEnd) return Operand(depth);
    Next();
    char t = Operand(depth);
    if ((op == Op::kNot && t != 'L') || (op != Op::kNot && t != 'N'))
      throw CompileError{"PARSER:Type mismatch in expression \"" + shown + "\""};
    Emit(op, 1);
    return t;
  }

  char Operand(int depth) {
    // A copy, because Next() overwrites tok_ before the token's contents are last used.
    Token t = tok_;
    switch (t.kind) {
      case Tok::kLParen: {
        Next();
        char type = Expression(1, depth);
        if (tok_.kind != Tok::kRParen) throw CompileError{"Syntax error"};
        Next();
        return type;
      }
      case Tok::kString: {
        Value v;
        v.type = 'C';
        v.text = t.text;
        EmitPush(std::move(v));
        Next();
        return 'C';
      }
      case Tok::kNumber: {
        Value v;
        v.type = 'N';
        v.number = t.number;
        EmitPush(std::move(v));
        Next();
        return 'N';
      }
      case Tok::kField: {
        CompiledExpression::Cell c;
        c.op = Op::kField;
        c.field = t.field;
        c.area = t.area;
        c.type = t.fieldType;
        out_->steps.push_back(std::move(c));
        Next();
        return t.fieldType;
      }
      case Tok::kName:
        if (t.text == ".T." || t.text == ".F.") {
          Value v;
          v.type = 'L';
          v.logical = t.text == ".T." ? 1 : 0;
          EmitPush(std::move(v));
          Next();
          return 'L';
        }
        // Only a function name with its parenthesis passes. Names that start with a dot are
        // operators and cannot stand as an operand.
        if (t.keyword->op != Op::kEnd && t.keyword->name[0] != '.' && t.call) return Call(*t.keyword, depth);
        throw CompileError{"Syntax error"};
      default:
        throw CompileError{"Syntax error"};
    }
  }

  char Call(const expr::Keyword& k, int depth) {
    Next();  // the name
    // No test is needed here: `call` was set only after "(" had been seen.
    Next();  // "("
    std::string types;
    if (tok_.kind != Tok::kRParen) {
      for (;;) {
        // The depth also rises from one argument to the next, so the third starts two levels
        // deeper than the first.
        if (++depth > expr::kMaxDepth) throw CompileError{"Parser_stack_overflow"};
        types += Expression(1, depth);
        if (tok_.kind == Tok::kComma) {
          Next();
          continue;
        }
        break;
      }
    }
    if (tok_.kind != Tok::kRParen) throw CompileError{"Syntax error"};
    bool countOk = false, typesOk = false;
    for (const auto& sig : k.signatures) {
      // Unused signature slots have a null pointer. That sets them apart from an empty signature,
      // which stands for a call without arguments.
      if (sig.data() == nullptr) continue;
      if (sig.size() != types.size()) continue;
      countOk = true;
      if (sig == types) typesOk = true;
    }
    // A wrong number of arguments is a syntax error, while the right number with wrong types names
    // the function in its message.
    if (!countOk) throw CompileError{"Syntax error"};
    if (!typesOk) throw CompileError{"PARSER:Type mismatch in function \"" + std::string(k.name) + "\""};
    Next();  // ")"
    Emit(k.op, int(types.size()));
    // '=' means that the result has the type of the first argument.
    return k.result == '=' ? types[0] : k.result;
  }

  void FixLength(CompiledExpression& e) {
    const int decimals = decimals_ < 0 ? 2 : decimals_;
    e.poolSize = static_cast<uint16_t>(std::min<size_t>(pool_, 65535));
    switch (e.resultType) {
      case 'C':
        // The length is known only if the pool holds just one operand of that width. A field of 10
        // gives a pool of 11 and the length 10; two joined fields give a larger pool and so 0, for
        // unknown.
        e.resultLength = pool_ == size_t(width_) + 1 ? uint8_t(width_) : 0;
        break;
      case 'N':
        e.decimals = uint8_t(decimals);
        // A field of width 10 with 2 decimals keeps 10. A plain constant has width 0, so it gets 2
        // + 11 = 13.
        e.resultLength = uint8_t(width_ >= decimals + 2 ? width_ : decimals + 11);
        break;
      case 'D': e.resultLength = 8; break;
      case 'L': e.resultLength = 1; break;
      case 'M':
        e.poolSize = 256;
        e.resultLength = 0;
        break;
    }
    if (e.resultType != 'N') e.decimals = uint8_t(decimals);
  }

  Engine& engine_;
  std::string_view text_;
  size_t pos_ = 0;
  Token tok_;
  size_t pool_ = 0;
  int width_ = 0;
  // Negative until an operand sets it; FixLength then falls back to 2.
  int decimals_ = -1;
  CompiledExpression* out_ = nullptr;
};

}  // namespace

// Returns null with the engine's error set if the text does not compile. An expression error left
// from before is cleared first; other codes stay.
std::unique_ptr<CompiledExpression> AssignExpr(Engine& engine, std::string_view text) {
  if (engine.ErrorCode() >= 350 && engine.ErrorCode() <= 363) engine.SetErrorCode(0);
  if (text.size() > expr::kMaxText) {
    engine.SetError(expr::kSyntax, "Error in expression : Expression too long\r\n[" +
                                       std::string(text.substr(0, 51)) + "...]\r\n [AssignExpr]");
    return nullptr;
  }
  // Declared outside the try block, so that Context() can still be asked where the error happened.
  Compiler compiler(engine, text);
  try {
    return compiler.Run();
  } catch (const CompileError& e) {
    engine.SetError(expr::kSyntax,
                    "Error in expression : " + e.message + "\r\n" + compiler.Context() + "\r\n [AssignExpr]");
    return nullptr;
  }
}

// Returns 0 if the text can be used and leaves no error in the engine when it does not compile. A
// key may be of any type but logical or memo; a condition must be logical.
uint16_t CheckExpression(Engine& engine, std::string_view text, bool isKey) {
  std::string t = RTrim(text);
  if (t.empty()) return expr::kEmptyText;
  if (isKey && t.size() > expr::kMaxStoredText) return expr::kKeyTooLong;
  const bool saved = engine.SetDispatchErrors(false);
  auto e = AssignExpr(engine, t);
  engine.SetDispatchErrors(saved);
  if (!e) {
    uint16_t code = engine.ErrorCode();
    engine.SetErrorCode(0);
    engine.TakeErrorDetail();
    return code ? code : expr::kSyntax;
  }
  if (isKey) return e->resultType == 'M' || e->resultType == 'L' ? expr::kBadKeyType : 0;
  return e->resultType == 'L' ? 0 : expr::kBadCondition;
}

// Outside quotes the text is upper-cased, needless blanks go, and single quotes become double:
// upper(name) + 'a b' turns into UPPER(NAME)+"a b".
std::string NormalizeStoredExpression(std::string_view text) {
  std::string out;
  char quote = 0;
  bool pendingBlank = false;
  for (char c : text) {
    // Inside a literal, blanks and case are part of the value and stay as they are.
    if (quote) {
      out += c == quote ? '"' : c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == ' ' || c == '\t') {
      pendingBlank = true;
      continue;
    }
    // Removing every blank would join "A .AND. B" into one unknown name;
    // one blank stays between two name characters.
    if (pendingBlank && !out.empty() && IsNameChar(out.back()) && IsNameChar(c)) out += ' ';
    pendingBlank = false;
    if (c == '"' || c == '\'') {
      quote = c;
      out += '"';
      continue;
    }
    out += Upper(c);
  }
  return out;
}

}  // namespace dbase
