/* A small interpreter loop named as the manual's examples name it. */
#include "lvm.h"

void luaV_execute(struct vm *L, const int *code)
{
    int pc = 0;
    for (;;) {
        int op = code[pc++];
        switch (op) {
        case OP_MOVE:
            L->a = L->b;
            break;
        case OP_ADD:
            L->a += L->b;
            break;
        case OP_JMP:
            pc += code[pc];
            break;
        case OP_RETURN:
            return;
        default:
            vm_error(L, op);
        }
    }
}

int luaV_equal(const struct vm *L, int a, int b)
{
    return a == b || L->same(a, b);
}
