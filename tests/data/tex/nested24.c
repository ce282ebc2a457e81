/* 24 ifs, each inside the then column of the one before. */
int deep(int a) {
  /* Each level calls its tNN and opens the next test; only every third test, a > 3, a > 6 and so
     on up to a > 24, has an else, so an eNN runs when a passed the test before it and equals NN. */
  if (a > 1) {
    t01(a);
    if (a > 2) {
      t02(a);
      /* For a = 3, t01 and t02 run, this test fails and e03 runs; for a = 5, t01 to t04 run and
         the failed a > 5 test has no else, so nothing more is called. */
      if (a > 3) {
        t03(a);
        if (a > 4) {
          t04(a);
          if (a > 5) {
            t05(a);
            if (a > 6) {
              t06(a);
              if (a > 7) {
                t07(a);
                if (a > 8) {
                  t08(a);
                  if (a > 9) {
                    t09(a);
                    if (a > 10) {
                      t10(a);
                      if (a > 11) {
                        t11(a);
                        if (a > 12) {
                          t12(a);
                          if (a > 13) {
                            t13(a);
                            if (a > 14) {
                              t14(a);
                              if (a > 15) {
                                t15(a);
                                if (a > 16) {
                                  t16(a);
                                  if (a > 17) {
                                    t17(a);
                                    if (a > 18) {
                                      t18(a);
                                      if (a > 19) {
                                        t19(a);
                                        if (a > 20) {
                                          t20(a);
                                          if (a > 21) {
                                            t21(a);
                                            if (a > 22) {
                                              t22(a);
                                              if (a > 23) {
                                                t23(a);
                                                /* Reached with a of 24 or more; inner runs only for
                                                   a of 25 or more, after all 24 t calls. */
                                                if (a > 24) {
                                                  t24(a);
                                                  inner(a);
                                                } else {
                                                  /* Runs when a is exactly 24, after t01 to t23. */
                                                  e24(a);
                                                }
                                              }
                                            }
                                          } else {
                                            e21(a);
                                          }
                                        }
                                      }
                                    } else {
                                      e18(a);
                                    }
                                  }
                                }
                              } else {
                                e15(a);
                              }
                            }
                          }
                        } else {
                          e12(a);
                        }
                      }
                    }
                  } else {
                    e09(a);
                  }
                }
              }
            } else {
              e06(a);
            }
          }
        }
      } else {
        /* Paired with the a > 3 test, not a > 4: the brace just before it closes the block opened
           at a > 3. */
        e03(a);
      }
    }
  }
  /* Whatever branch ran, a comes back unchanged. */
  return a;
}
