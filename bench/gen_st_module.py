#!/usr/bin/env python3
"""Writes a generated ST module as module text: BLOCKS function blocks of
about 45 lines of ST each (assignments, IF/ELSIF, CASE with ranges, FOR,
WHILE, REPEAT, standard functions, a timer and a block instance), one
function they call, one leaf block and a task program that calls every
block. The whole-build figures of the ST build are measured on its output:

  python3 bench/gen_st_module.py 2000 > st2000.st
  python3 bench/gen_st_module.py 20000 > st20000.st
  plcc build st2000.st --il --order --lists OUT

The text depends on BLOCKS only, so that two runs give the same bytes.
"""

import sys


def block(b):
    n = str(b)
    k = str(b % 7 + 1)
    return f"""FUNCTION_BLOCK Block{n} {{ CODE:ST }}
VAR_INPUT in : INT; start : BOOL; END_VAR
VAR_OUTPUT out : INT; done : BOOL; END_VAR
VAR acc : INT; i : INT; mode : INT; level : REAL; leaf1 : Leaf; delay : TON; END_VAR
acc := 0;
IF in > 100 THEN
  mode := 3;
ELSIF in > 10 THEN
  mode := 2;
ELSIF in > 0 THEN
  mode := 1;
ELSE
  mode := 0;
END_IF;
CASE mode OF
  0: acc := acc + 1;
  1..2: acc := acc + in * 2;
  3, 4: acc := acc - in;
  5..9: acc := Clamp(acc - 5);
ELSE
  acc := 0;
END_CASE;
FOR i := 1 TO 10 DO
  acc := acc + i * {k};
  IF acc > 1000 THEN
    EXIT;
  END_IF;
END_FOR;
FOR i := 10 TO 1 BY -1 DO
  acc := acc - (i + 1) * 2;
END_FOR;
leaf1(in := acc + 1, out => acc);
acc := Clamp(acc);
WHILE acc > 50 DO
  acc := acc / 2;
END_WHILE;
REPEAT
  acc := acc + 3;
UNTIL acc >= 10
END_REPEAT;
acc := LIMIT(0, acc, 500) + MAX(in, {k}) - ABS(in);
level := INT_TO_REAL(acc) * 0.5 + SQRT(INT_TO_REAL(ABS(in)));
delay(IN := start AND (acc > {k}), PT := T#{b % 90 + 10}ms);
done := delay.Q OR (level > 100.0);
out := acc MOD (in + 7);
IF out < 0 THEN
  RETURN;
END_IF;
END_FUNCTION_BLOCK
"""


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.stderr.write("usage: gen_st_module.py BLOCKS > FILE.st\n")
        return 2
    blocks = int(sys.argv[1])
    out = sys.stdout
    out.write("FUNCTION Clamp : INT { CODE:ST }\nVAR_INPUT v : INT; END_VAR\n"
              "IF v < 0 THEN Clamp := 0; ELSE Clamp := v; END_IF;\nEND_FUNCTION\n")
    out.write("FUNCTION_BLOCK Leaf { CODE:ST }\nVAR_INPUT in : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\n"
              "out := in * 2;\nEND_FUNCTION_BLOCK\n")
    for b in range(blocks):
        out.write(block(b))
    out.write("PROGRAM Main { CODE:ST }\nVAR\n  go : BOOL;\n")
    for b in range(blocks):
        out.write(f"  b{b} : Block{b};\n")
    out.write("END_VAR\n")
    for b in range(blocks):
        out.write(f"b{b}(in := {b}, start := go);\n")
    out.write("END_PROGRAM\n")
    out.write("RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n")
    out.write("PROGRAM Main WITH Cyclic;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
