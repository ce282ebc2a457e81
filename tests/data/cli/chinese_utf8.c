/* 中文 */
int f(void)
{
    puts("汉字");
}
