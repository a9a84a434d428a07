// The one way the front end calls the host. `invoke` is typed by the command
// map, and loads the transport on first use (one cached dynamic import), so a
// screen that never calls the host never loads it. Every failure rejects with
// the host's error text as a plain string.
import type { ArgsOf, HostCommand, ResultOf } from './commands';
import type { InvokeOptions, send as Send } from './transport';

export type * from './commands';
export { bytesAsArrays } from './commands';
export type { InvokeOptions };

let loading: Promise<typeof Send> | null = null;

function transport(): Promise<typeof Send> {
  // A failed load is not cached: the next call tries again.
  loading ??= import('./transport').then(
    (m) => m.send,
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}

/** Arguments after the command name: optional for a command that takes none. */
type InvokeRest<C extends HostCommand> = undefined extends ArgsOf<C>
  ? [args?: ArgsOf<C>, options?: InvokeOptions]
  : [args: ArgsOf<C>, options?: InvokeOptions];

/** Runs `command` on the host and answers its typed result. */
export async function invoke<C extends HostCommand>(command: C, ...[args, options]: InvokeRest<C>): Promise<ResultOf<C>> {
  const send = await transport();
  return (await send(command, args ?? {}, options)) as ResultOf<C>;
}
