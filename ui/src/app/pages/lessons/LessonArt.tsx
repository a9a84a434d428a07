// The lesson drawings: small scenes built from one sheep figure, emoji signs
// and plain shapes, in the theme's colours. Drawn left to right whatever the
// reading direction, so the scenes look the same in Arabic and French.
import type { ReactNode } from 'react';

export const lessonArtNames = [
  'newborn',
  'lamb21',
  'weaning',
  'split',
  'choice',
  'hawli',
  'ram',
  'ewelamb',
  'select',
  'heat',
  'pregnant',
  'birth',
  'aftercare',
  'cycle',
  'dman',
  'feed',
  'water',
  'house',
  'health',
  'bcs',
  'chart',
  'calendar',
  'cull',
  'note',
] as const;

export type LessonArtName = (typeof lessonArtNames)[number];

interface SheepProps {
  x: number;
  y: number;
  s?: number;
  wool?: string;
  head?: string;
  horns?: boolean;
  flip?: boolean;
  belly?: boolean;
  /** A white head with black patches round the eye and the muzzle (the Sardi's). */
  spotted?: boolean;
}

const LEGS = [-20, -8, 10, 22];
const BODY: readonly (readonly [number, number, number])[] = [
  [-24, -6, 16],
  [0, -10, 18],
  [22, -6, 16],
  [-14, 6, 16],
  [12, 6, 16],
  [0, 2, 18],
];
const BELLY: readonly (readonly [number, number, number])[] = [
  [-26, -4, 20],
  [0, -10, 22],
  [24, -4, 20],
  [-12, 10, 20],
  [14, 10, 20],
  [0, 6, 24],
];

const SPOT = '#2a221d';
const FACE_LINE = 'rgba(0,0,0,0.25)';

function Sheep({ x, y, s = 1, wool = '#f4efe4', head = '#3b3129', horns, flip, belly, spotted }: SheepProps) {
  const face = spotted ? { fill: wool, stroke: FACE_LINE, strokeWidth: 1.5 } : { fill: head };
  return (
    <g transform={`translate(${x} ${y}) scale(${flip ? -s : s} ${s})`}>
      {LEGS.map((cx) => (
        <rect key={cx} x={cx - 3} y={belly ? 18 : 12} width={6} height={22} rx={3} {...face} />
      ))}
      {(belly ? BELLY : BODY).map(([cx, cy, r]) => (
        <circle key={`${cx},${cy}`} cx={cx} cy={cy} r={r} fill={wool} stroke="rgba(0,0,0,0.08)" strokeWidth={1.5} />
      ))}
      <g transform="translate(40 -14)">
        <ellipse rx={13} ry={16} {...face} />
        <ellipse cx={-12} cy={-6} rx={9} ry={4} transform="rotate(-25 -12 -6)" {...face} />
        <circle cx={-3} cy={-14} r={9} fill={wool} />
        {spotted ? (
          <>
            <ellipse cx={5} cy={-4} rx={5.5} ry={4.5} fill={SPOT} />
            <ellipse cx={3} cy={10} rx={8} ry={5} fill={SPOT} />
          </>
        ) : null}
        <circle cx={5} cy={-4} r={2.2} fill="#fff" />
        {horns ? (
          <path d="M-6 -12 Q-22 -22 -24 -6 Q-22 4 -14 0" fill="none" stroke="#c9a45c" strokeWidth={6} strokeLinecap="round" />
        ) : null}
      </g>
    </g>
  );
}

function Sign({ x, y, c, size = 34 }: { x: number; y: number; c: string; size?: number }) {
  return (
    <text x={x} y={y} fontSize={size} textAnchor="middle" dominantBaseline="central">
      {c}
    </text>
  );
}

const bar = (k: number) => (k ? 'var(--art-bar)' : 'var(--green)');

function Bars() {
  const heights = [40, 60, 75, 100, 130];
  return (
    <>
      {heights.map((h, i) => (
        <rect key={i} x={50 + 48 * i} y={170 - h} width={34} height={h} rx={4} fill={bar(i === 4 ? 0 : 1)} />
      ))}
    </>
  );
}

const GREY = '#cfc6b8';

/**
 * A calendar sheet of plain shapes, its top start corner at (x, y), `size`
 * wide and high: a green top band and twelve days, one marked in gold. Drawn,
 * not an emoji, whose look (a page with a date) varies with the system.
 */
function CalendarSheet({ x, y, size }: { x: number; y: number; size: number }) {
  return (
    <g transform={`translate(${x} ${y}) scale(${size / 130})`}>
      <rect width={130} height={130} rx={12} fill="var(--panel)" stroke="var(--green)" strokeWidth={4} />
      <path d="M0 30 V12 a12 12 0 0 1 12 -12 H118 a12 12 0 0 1 12 12 V30 Z" fill="var(--green)" />
      {Array.from({ length: 12 }, (_, k) => (
        <circle key={k} cx={23 + 28 * (k % 4)} cy={53 + 26 * Math.floor(k / 4)} r={7} fill={k === 5 ? 'var(--gold)' : 'var(--art-bar)'} />
      ))}
    </g>
  );
}

/** A scene, given the figure that some scenes write (the lamb alert's age). */
const scenes: Record<LessonArtName, (figure?: string) => ReactNode> = {
  // The lamb sucks at its mother: turned towards her, its muzzle at her udder.
  newborn: () => (
    <>
      <Sheep x={150} y={104} s={1.25} wool="#e6dac4" />
      <ellipse data-part="udder" cx={133} cy={133} rx={8} ry={6} fill="#e8a9a0" />
      <Sheep x={158} y={132} s={0.62} flip />
    </>
  ),
  // The lamb stays with its mother until weaning: she stands beside it.
  lamb21: (figure) => (
    <>
      <Sheep x={95} y={118} s={0.9} />
      <Sheep x={185} y={148} s={0.5} />
      <Sign x={262} y={62} c="💉" size={40} />
      {figure ? (
        <text x={262} y={130} fontSize={30} fontWeight="bold" fill="var(--green)" textAnchor="middle" dominantBaseline="central">
          {figure}
        </text>
      ) : null}
    </>
  ),
  weaning: () => (
    <>
      <Sheep x={95} y={118} />
      <Sheep x={235} y={135} s={0.7} flip />
      <Sign x={165} y={60} c="🪣" />
    </>
  ),
  split: () => (
    <>
      <Sheep x={75} y={130} s={0.6} horns />
      <Sheep x={75} y={80} s={0.55} horns />
      <rect x={157} y={50} width={6} height={130} fill="#8b5e34" />
      <rect x={130} y={85} width={60} height={6} fill="#8b5e34" />
      <rect x={130} y={130} width={60} height={6} fill="#8b5e34" />
      <Sheep x={245} y={130} s={0.6} flip />
      <Sheep x={245} y={80} s={0.55} flip />
    </>
  ),
  choice: () => (
    <>
      <Sheep x={160} y={120} s={0.7} />
      <Sign x={60} y={70} c="💵" />
      <Sign x={260} y={70} c="🐏" />
      <line x1={120} y1={100} x2={80} y2={86} stroke="var(--green)" strokeWidth={4} markerEnd="url(#ar)" />
      <line x1={200} y1={100} x2={240} y2={86} stroke="var(--green)" strokeWidth={4} markerEnd="url(#ar)" />
    </>
  ),
  hawli: () => (
    <>
      <Sheep x={140} y={118} s={1.15} horns belly spotted />
      <Sign x={265} y={130} c="⚖️" size={40} />
    </>
  ),
  ram: () => (
    <>
      <Sheep x={110} y={118} s={1.1} horns wool="#efe6d2" />
      <Sheep x={240} y={140} s={0.55} flip />
      <Sheep x={255} y={95} s={0.5} flip />
    </>
  ),
  ewelamb: () => (
    <>
      <Sheep x={150} y={135} s={0.7} />
      <Sign x={255} y={60} c="🌱" />
    </>
  ),
  select: () => (
    <>
      <Sheep x={80} y={135} s={0.55} />
      <Sheep x={170} y={135} s={0.55} />
      <Sheep x={260} y={135} s={0.55} wool={GREY} />
      <Sign x={80} y={65} c="✅" />
      <Sign x={170} y={65} c="✅" />
      <Sign x={260} y={65} c="❌" />
    </>
  ),
  heat: () => (
    <>
      <Sheep x={100} y={125} s={0.9} horns />
      <Sheep x={225} y={130} s={0.8} flip />
      <Sign x={165} y={50} c="❤️" />
    </>
  ),
  pregnant: () => (
    <>
      <Sheep x={140} y={118} s={1.05} belly />
      <CalendarSheet x={236} y={38} size={64} />
    </>
  ),
  birth: () => (
    <>
      <Sheep x={120} y={120} belly />
      <Sheep x={235} y={155} s={0.4} />
      <Sign x={270} y={55} c="⏱️" />
    </>
  ),
  aftercare: () => (
    <>
      <Sheep x={120} y={120} />
      <Sheep x={210} y={150} s={0.45} />
      <Sheep x={262} y={150} s={0.45} />
      <Sign x={240} y={60} c="💚" />
    </>
  ),
  cycle: () => (
    <>
      <circle cx={160} cy={100} r={72} fill="none" stroke="var(--green)" strokeWidth={5} strokeDasharray="14 10" />
      <Sheep x={155} y={102} s={0.7} />
      <Sign x={160} y={22} c="🔄" size={26} />
    </>
  ),
  dman: () => (
    <>
      <Sheep x={110} y={115} wool="#3a302a" head="#2a221d" />
      <Sheep x={205} y={150} s={0.42} wool="#7a5536" />
      <Sheep x={245} y={150} s={0.42} wool="#f4efe4" />
      <Sheep x={285} y={150} s={0.42} wool="#3a302a" head="#2a221d" />
      <Sign x={255} y={55} c="🌴" />
    </>
  ),
  feed: () => (
    <>
      <Sheep x={110} y={118} />
      <rect x={180} y={135} width={120} height={30} rx={6} fill="#8b5e34" />
      <Sign x={215} y={122} c="🌾" size={28} />
      <Sign x={265} y={122} c="🌽" size={28} />
    </>
  ),
  water: () => (
    <>
      <Sheep x={110} y={118} />
      <rect x={185} y={140} width={110} height={28} rx={8} fill="#3b82c4" />
      <Sign x={240} y={80} c="💧" size={40} />
    </>
  ),
  house: () => (
    <>
      <polygon points="40,95 160,30 280,95" fill="#a0522d" />
      <rect x={55} y={95} width={210} height={80} fill="#e9d8b8" />
      <rect x={135} y={120} width={50} height={55} fill="#6b4226" />
      <Sheep x={235} y={160} s={0.35} />
      <Sheep x={88} y={160} s={0.35} />
    </>
  ),
  health: () => (
    <>
      <Sheep x={115} y={120} />
      <Sign x={250} y={90} c="🛡️" size={56} />
    </>
  ),
  bcs: () => (
    <>
      <Sheep x={120} y={125} />
      <Sign x={125} y={70} c="✋" size={40} />
      {[1, 2, 3, 4, 5].map((k) => (
        <g key={k}>
          <rect x={205 + 22 * (k - 1)} y={150 - 14 * k} width={18} height={14 * k} rx={3} fill={bar(k === 3 ? 0 : 1)} />
          <text x={214 + 22 * (k - 1)} y={164} fontSize={12} fill="var(--muted)" textAnchor="middle">
            {k}
          </text>
        </g>
      ))}
    </>
  ),
  chart: () => (
    <>
      <Bars />
      <Sign x={270} y={30} c="🎯" size={28} />
    </>
  ),
  calendar: () => <CalendarSheet x={95} y={35} size={130} />,
  cull: () => (
    <>
      <Sheep x={150} y={125} wool={GREY} />
      <Sign x={262} y={70} c="🔁" size={40} />
    </>
  ),
  note: () => <Sign x={160} y={100} c="🩺" size={64} />,
};

export function isLessonArt(name: unknown): name is LessonArtName {
  return typeof name === 'string' && (lessonArtNames as readonly string[]).includes(name);
}

export interface LessonArtProps {
  art: string | null | undefined;
  label?: string;
  /** The lamb alert's age that `lamb21` writes beside the syringe; none, no figure. */
  figure?: string;
}

/** The scene for a drawing name; any other name draws the note. */
export function LessonArt({ art, label, figure }: LessonArtProps) {
  const name: LessonArtName = isLessonArt(art) ? art : 'note';
  return (
    <svg
      className="lesson-art"
      viewBox="0 0 320 200"
      direction="ltr"
      role="img"
      aria-label={label ?? name}
      data-art={name}
      preserveAspectRatio="xMidYMid meet"
    >
      <defs>
        <marker id="ar" markerWidth={8} markerHeight={8} refX={5} refY={4} orient="auto">
          <path d="M0 0 L8 4 L0 8 Z" fill="var(--green)" />
        </marker>
      </defs>
      <path d="M0 178 Q160 165 320 178 L320 200 L0 200 Z" fill="var(--art-ground)" />
      {scenes[name](figure)}
    </svg>
  );
}
