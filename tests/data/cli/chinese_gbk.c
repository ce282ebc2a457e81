/* ÖĞÎÄ */
int f(void)
{
    puts("ºº×Ö");
}
