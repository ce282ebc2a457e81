/* One function for each shape of the standard's form: cases side by
   side, a fall-through, default moved last, a branch too wide for columns,
   an else-if chain as nested ifs, foot-tested and endless loops, nested
   loops and a deep staircase of ifs. */

int classify(int c, int *kind)
{
    /* Default sits between the case groups, not last. For c = '0', kind becomes 1, falls into case
       '1' and ends at 3, while c = '1' on its own adds 2 to whatever the caller left in kind. */
    switch (c) {
    case ' ':
    case '\t':
        *kind = 0;
        break;
    default:
        *kind = -1;
        break;
    case '0':
        *kind = 1;
        /* falls through */
    case '1':
        *kind += 2;
        break;
    }
    return *kind;
}

int opcode_name(int op, const char **name)
{
    /* Forty one-line cases, each setting the name and breaking; an op matching none of them gets
       "unknown", and the op itself is returned unchanged. */
    switch (op) {
    case OP_CODE_NUMBER_0: *name = "operation number 0"; break;
    case OP_CODE_NUMBER_1: *name = "operation number 1"; break;
    case OP_CODE_NUMBER_2: *name = "operation number 2"; break;
    case OP_CODE_NUMBER_3: *name = "operation number 3"; break;
    case OP_CODE_NUMBER_4: *name = "operation number 4"; break;
    case OP_CODE_NUMBER_5: *name = "operation number 5"; break;
    case OP_CODE_NUMBER_6: *name = "operation number 6"; break;
    case OP_CODE_NUMBER_7: *name = "operation number 7"; break;
    case OP_CODE_NUMBER_8: *name = "operation number 8"; break;
    case OP_CODE_NUMBER_9: *name = "operation number 9"; break;
    case OP_CODE_NUMBER_10: *name = "operation number 10"; break;
    case OP_CODE_NUMBER_11: *name = "operation number 11"; break;
    case OP_CODE_NUMBER_12: *name = "operation number 12"; break;
    case OP_CODE_NUMBER_13: *name = "operation number 13"; break;
    case OP_CODE_NUMBER_14: *name = "operation number 14"; break;
    case OP_CODE_NUMBER_15: *name = "operation number 15"; break;
    case OP_CODE_NUMBER_16: *name = "operation number 16"; break;
    case OP_CODE_NUMBER_17: *name = "operation number 17"; break;
    case OP_CODE_NUMBER_18: *name = "operation number 18"; break;
    case OP_CODE_NUMBER_19: *name = "operation number 19"; break;
    case OP_CODE_NUMBER_20: *name = "operation number 20"; break;
    case OP_CODE_NUMBER_21: *name = "operation number 21"; break;
    case OP_CODE_NUMBER_22: *name = "operation number 22"; break;
    case OP_CODE_NUMBER_23: *name = "operation number 23"; break;
    case OP_CODE_NUMBER_24: *name = "operation number 24"; break;
    case OP_CODE_NUMBER_25: *name = "operation number 25"; break;
    case OP_CODE_NUMBER_26: *name = "operation number 26"; break;
    case OP_CODE_NUMBER_27: *name = "operation number 27"; break;
    case OP_CODE_NUMBER_28: *name = "operation number 28"; break;
    case OP_CODE_NUMBER_29: *name = "operation number 29"; break;
    case OP_CODE_NUMBER_30: *name = "operation number 30"; break;
    case OP_CODE_NUMBER_31: *name = "operation number 31"; break;
    case OP_CODE_NUMBER_32: *name = "operation number 32"; break;
    case OP_CODE_NUMBER_33: *name = "operation number 33"; break;
    case OP_CODE_NUMBER_34: *name = "operation number 34"; break;
    case OP_CODE_NUMBER_35: *name = "operation number 35"; break;
    case OP_CODE_NUMBER_36: *name = "operation number 36"; break;
    case OP_CODE_NUMBER_37: *name = "operation number 37"; break;
    case OP_CODE_NUMBER_38: *name = "operation number 38"; break;
    case OP_CODE_NUMBER_39: *name = "operation number 39"; break;
    default: *name = "unknown";
    }
    return op;
}

const char *grade(int score)
{
    /* The first test that holds wins, so score 85 fails the 90 test and returns "B"; anything
       below 70, negatives included, returns "F". */
    if (score >= 90)
        return "A";
    else if (score >= 80)
        return "B";
    else if (score >= 70)
        return "C";
    else
        return "F";
}

int drain(int *queue, int n)
{
    int taken = 0;
    /* The body runs before the test, so queue[0] is cleared and taken is at least 1 even when n is
       0. With queue {5, 7, 0, 9} and n = 4 it clears 5 and 7, stops at the zero in slot 2 and
       returns 2. */
    do {
        queue[taken] = 0;
        taken++;
    } while (taken < n && queue[taken] != 0);
    return taken;
}

void serve(int fd)
{
    /* Left only when accept_one reports a negative result. */
    for (;;) {
        if (accept_one(fd) < 0)
            break;
    }
    /* Unlike the loop above, nothing breaks out of this one. */
    while (1) {
        poll_once(fd);
    }
    while (true)
        tick();
}

long sum_grid(int rows, int cols, const int *cells)
{
    long sum = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            /* Cells are stored row by row: with cols = 3, row 1 column 2 sits at 1 * 3 + 2 = 5. */
            sum += cells[r * cols + c];
        }
    }
    return sum;
}

int staircase(int v)
{
    /* Every test must hold to reach the return, so only v of 12 or more comes back as itself; v =
       11 passes eleven tests, fails the last one and gets 0. */
    if (v > 0) {
        if (v > 1) {
            if (v > 2) {
                if (v > 3) {
                    if (v > 4) {
                        if (v > 5) {
                            if (v > 6) {
                                if (v > 7) {
                                    if (v > 8) {
                                        if (v > 9) {
                                            if (v > 10) {
                                                if (v > 11) {
                                                    return v;
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    return 0;
}
