/* 温度控制器：根据测量值打开或关闭加热器。
   thermostat.c - a controller with comments and strings in Chinese,
   saved as UTF-8. */
#include <stdio.h>

static int heater_on = 0;

/* 每秒调用一次 (called once a second) */
void thermostat_step(double measured, double target)
{
    if (measured < target - 0.5) {
        heater_on = 1;
        printf("加热器：开\n");
    } else if (measured > target + 0.5) {
        heater_on = 0;
        printf("加热器：关\n");
    }
}
