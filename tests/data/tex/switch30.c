/* A switch of 30 cases: more than fit side by side. */
int pick(int x) {
  int r = 0;
  /* Most cases pair n with 100 + n; the lone labels 7, 14, 21 and 28 fall through into their
     neighbour. Any other x, such as 0, 31 or 107, reaches kdef. */
  switch (x) {
    case 1: case 101:
      r = k01(x);
      break;
    case 2: case 102:
      r = k02(x);
      break;
    case 3: case 103:
      r = k03(x);
      break;
    case 4: case 104:
      r = k04(x);
      break;
    case 5: case 105:
      r = k05(x);
      break;
    case 6: case 106:
      r = k06(x);
      break;
    /* Adds k07's result to the 0 that r started with, then falls into case 8, whose assignment
       replaces it: x = 7 calls both but returns k08(7). */
    case 7:
      r += k07(x);
      /* falls through */
    case 8: case 108:
      r = k08(x);
      break;
    case 9: case 109:
      r = k09(x);
      break;
    case 10: case 110:
      r = k10(x);
      break;
    case 11: case 111:
      r = k11(x);
      break;
    case 12: case 112:
      r = k12(x);
      break;
    case 13: case 113:
      r = k13(x);
      break;
    case 14:
      r += k14(x);
      /* falls through */
    case 15: case 115:
      r = k15(x);
      break;
    case 16: case 116:
      r = k16(x);
      break;
    case 17: case 117:
      r = k17(x);
      break;
    case 18: case 118:
      r = k18(x);
      break;
    case 19: case 119:
      r = k19(x);
      break;
    case 20: case 120:
      r = k20(x);
      break;
    case 21:
      r += k21(x);
      /* falls through */
    case 22: case 122:
      r = k22(x);
      break;
    case 23: case 123:
      r = k23(x);
      break;
    case 24: case 124:
      r = k24(x);
      break;
    case 25: case 125:
      r = k25(x);
      break;
    case 26: case 126:
      r = k26(x);
      break;
    case 27: case 127:
      r = k27(x);
      break;
    case 28:
      r += k28(x);
      /* falls through */
    case 29: case 129:
      r = k29(x);
      break;
    case 30: case 130:
      r = k30(x);
      break;
    default:
      /* Last label, so the absence of a break changes nothing. */
      r = kdef(x);
  }
  return r;
}
