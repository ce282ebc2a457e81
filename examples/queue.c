/* queue.c - a bounded ring buffer of integers, as used in a small
   embedded logger. Shows loops, if/else chains, early returns and a
   conditional trace. */
#include <stdio.h>
#include <string.h>

#define QUEUE_SIZE 16

struct queue {
    int items[QUEUE_SIZE];
    int head;
    int count;
};

static int queue_is_full(const struct queue *q)
{
    return q->count == QUEUE_SIZE;
}

int queue_push(struct queue *q, int value)
{
    if (queue_is_full(q)) {
        return -1;
    }
    q->items[(q->head + q->count) % QUEUE_SIZE] = value;
    q->count++;
#ifdef QUEUE_TRACE
    printf("push %d (count %d)\n", value, q->count);
#endif
    return 0;
}

int queue_pop(struct queue *q, int *value)
{
    if (q->count == 0)
        return -1;
    *value = q->items[q->head];
    q->head = (q->head + 1) % QUEUE_SIZE;
    q->count--;
    return 0;
}

/* Drops every negative item, keeping the order of the others. */
void queue_drop_negative(struct queue *q)
{
    int kept = 0, i;
    for (i = 0; i < q->count; i++) {
        int v = q->items[(q->head + i) % QUEUE_SIZE];
        if (v < 0)
            continue;
        q->items[(q->head + kept) % QUEUE_SIZE] = v;
        kept++;
    }
    q->count = kept;
}

const char *queue_state(const struct queue *q)
{
    if (q->count == 0)
        return "empty";
    else if (q->count < QUEUE_SIZE / 2)
        return "light";
    else if (q->count < QUEUE_SIZE)
        return "busy";
    else
        return "full";
}
