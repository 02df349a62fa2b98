-- The four timer functions the app calls over rpc. Each answers with a JSON array of the entries whose
-- hours or timer it changed, every column included. They run with the caller's rights, so row-level
-- security keeps everyone to their own entries. A user has at most one running timer: the functions
-- take a per-user lock for the rest of the transaction, so concurrent calls of one user run one after
-- the other, and the partial unique index on "TimeEntry" backs that up for every other writer.
-- Time is counted in whole minutes, the way the app shows a running total: hours become
-- (round(hours * 60) + whole minutes elapsed) / 60.

create schema if not exists private;
revoke all on schema private from public;
grant usage on schema private to authenticated;

create function private.lock_timers_of_current_user() returns uuid
    language plpgsql
    set search_path = ''
as $$
declare
    v_user_id uuid := auth.uid();
begin
    if v_user_id is null then
        raise exception 'Sign in to use timers' using errcode = 'insufficient_privilege';
    end if;
    perform pg_advisory_xact_lock(hashtextextended('velmora timers of ' || v_user_id::text, 0));
    return v_user_id;
end
$$;

create function private.elapsed_minutes(p_started_at timestamptz, p_now timestamptz) returns integer
    language sql immutable
    set search_path = ''
as $$
    -- A start that lies ahead (clock skew) counts as no time at all.
    select greatest(0, floor(extract(epoch from p_now - p_started_at) / 60))::integer
$$;

-- Stops the user's running timers except p_keep_id. A timer that stops at 0 minutes leaves nothing
-- worth keeping: its entry is deleted and reported with hours 0 and no timer. Hours stop at the
-- 200-hour bound rather than failing, so a forgotten timer can always be stopped.
create function private.stop_running_timers(p_user_id uuid, p_now timestamptz, p_keep_id text)
    returns jsonb
    language plpgsql
    set search_path = ''
as $$
declare
    v_entry public."TimeEntry";
    v_minutes integer;
    v_rows jsonb := '[]';
begin
    for v_entry in
        select * from public."TimeEntry"
        where "userId" = p_user_id and timer_started_at is not null and id is distinct from p_keep_id
        order by timer_started_at, id
        for update
    loop
        v_minutes := least(round(v_entry.hours * 60)::integer
                           + private.elapsed_minutes(v_entry.timer_started_at, p_now), 200 * 60);
        if v_minutes = 0 then
            delete from public."TimeEntry" where id = v_entry.id;
            v_rows := v_rows || jsonb_build_array(
                to_jsonb(v_entry) || jsonb_build_object('hours', 0, 'timer_started_at', null));
        else
            update public."TimeEntry" set hours = v_minutes / 60.0, timer_started_at = null
                where id = v_entry.id
                returning * into v_entry;
            v_rows := v_rows || jsonb_build_array(to_jsonb(v_entry));
        end if;
    end loop;
    return v_rows;
end
$$;

create function private.own_entry_for_update(p_user_id uuid, p_entry_id text) returns public."TimeEntry"
    language plpgsql
    set search_path = ''
as $$
declare
    v_entry public."TimeEntry";
begin
    select * into v_entry from public."TimeEntry"
        where id = p_entry_id and "userId" = p_user_id
        for update;
    if not found then
        -- The plain raise code: REST callers get a client error (400), not a server fault.
        raise exception 'That time entry no longer exists.';
    end if;
    return v_entry;
end
$$;

create function public.start_timer(p_entry_id text) returns jsonb
    language plpgsql
    set search_path = ''
as $$
declare
    v_user_id uuid := private.lock_timers_of_current_user();
    v_now timestamptz := clock_timestamp();
    v_entry public."TimeEntry" := private.own_entry_for_update(v_user_id, p_entry_id);
    v_stopped jsonb := private.stop_running_timers(v_user_id, v_now, p_entry_id);
begin
    -- Starting a running timer again keeps its start: no time is lost.
    if v_entry.timer_started_at is null then
        update public."TimeEntry" set timer_started_at = v_now
            where id = p_entry_id
            returning * into v_entry;
    end if;
    return v_stopped || jsonb_build_array(to_jsonb(v_entry));
end
$$;

create function public.start_new_timer(p_project_id text, p_task_id text, p_date date,
                                       p_description text) returns jsonb
    language plpgsql
    set search_path = ''
as $$
declare
    v_user_id uuid := private.lock_timers_of_current_user();
    v_now timestamptz := clock_timestamp();
    v_stopped jsonb := private.stop_running_timers(v_user_id, v_now, null);
    v_entry public."TimeEntry";
begin
    insert into public."TimeEntry" ("userId", "projectId", "taskId", date, hours, description,
                                    timer_started_at)
        values (v_user_id, p_project_id, p_task_id, p_date, 0, p_description, v_now)
        returning * into v_entry;
    return v_stopped || jsonb_build_array(to_jsonb(v_entry));
end
$$;

-- p_user_id may only name the caller; without it the caller's timer stops.
create function public.stop_timer(p_user_id uuid default null) returns jsonb
    language plpgsql
    set search_path = ''
as $$
declare
    v_user_id uuid := private.lock_timers_of_current_user();
begin
    if p_user_id is not null and p_user_id <> v_user_id then
        raise exception 'You can only stop your own timer.' using errcode = 'insufficient_privilege';
    end if;
    return private.stop_running_timers(v_user_id, clock_timestamp(), null);
end
$$;

-- Sets a running entry's hours so that its running total equals p_hours now. The timer's start moves
-- to now, less the seconds already counted into the current minute, so the next minute still comes
-- when it would have. An entry whose timer has stopped meanwhile simply takes the hours.
create function public.set_running_hours(p_entry_id text, p_hours numeric) returns jsonb
    language plpgsql
    set search_path = ''
as $$
declare
    v_user_id uuid;
    v_now timestamptz;
    v_entry public."TimeEntry";
    v_seconds numeric;
begin
    if p_hours is null or p_hours <= 0 or p_hours > 200 then
        raise exception 'Hours must be more than 0 and no more than 200.' using errcode = 'check_violation';
    end if;
    v_user_id := private.lock_timers_of_current_user();
    v_now := clock_timestamp();
    v_entry := private.own_entry_for_update(v_user_id, p_entry_id);
    if v_entry.timer_started_at is null then
        update public."TimeEntry" set hours = p_hours where id = p_entry_id returning * into v_entry;
    else
        v_seconds := greatest(0, extract(epoch from v_now - v_entry.timer_started_at));
        update public."TimeEntry"
            set hours = p_hours,
                timer_started_at = v_now - make_interval(secs => v_seconds - floor(v_seconds / 60) * 60)
            where id = p_entry_id
            returning * into v_entry;
    end if;
    return jsonb_build_array(to_jsonb(v_entry));
end
$$;

revoke all on all functions in schema private from public, anon;
grant execute on all functions in schema private to authenticated;

revoke all on function public.start_timer(text), public.start_new_timer(text, text, date, text),
    public.stop_timer(uuid), public.set_running_hours(text, numeric) from public, anon;
grant execute on function public.start_timer(text), public.start_new_timer(text, text, date, text),
    public.stop_timer(uuid), public.set_running_hours(text, numeric) to authenticated;
